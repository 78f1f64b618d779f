import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlin.Ui

// The text-correction page: a navigation stack whose root is the list level (the feature switch
// and the groups) and whose pushed levels are group ids, each shown by a GroupDetailEditView.
// Everything goes through the page's TextCorrectionViewModel; the group sheets are its
// groupSheet, shown while it exists. The main window sets selectedMenuItem: any other page
// returns the stack to its list.
Item {
    id: page

    required property QtObject viewModel
    property int selectedMenuItem: MenuItems.TextCorrection

    onSelectedMenuItemChanged: {
        if (selectedMenuItem !== MenuItems.TextCorrection)
            stack.pop(null, StackView.Immediate)
    }

    // A rounded card of rows, as an inset list draws a section.
    component InsetCard: Rectangle {
        default property alias rows: cardColumn.data

        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight
        radius: 10
        color: SystemSettingsPalette.cardBackground
        antialiasing: true

        HairlineOutline {
            cornerRadius: 10
            lineColor: SystemSettingsPalette.faded(SystemSettingsPalette.separator, 0.45)
        }
        ColumnLayout {
            id: cardColumn
            width: parent.width
            spacing: 0
        }
    }

    component GroupRow: ItemDelegate {
        id: groupRow

        required property var group
        required property bool showDivider

        Layout.fillWidth: true
        padding: 0
        focusPolicy: Qt.StrongFocus
        Accessible.name: group.name
        Accessible.description: group.appCountText
        Accessible.onPressAction: clicked()
        background: Rectangle {
            color: groupRow.down ? SystemSettingsPalette.subtleFill : "transparent"
        }
        contentItem: Item {
            implicitHeight: line.implicitHeight + 24

            RowLayout {
                id: line
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Item {
                    implicitWidth: 32
                    implicitHeight: 32
                    Symbol {
                        anchors.centerIn: parent
                        name: "folder.fill"
                        pixelSize: 20
                        color: SystemColors.blue
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        objectName: "groupName"
                        Layout.fillWidth: true
                        text: groupRow.group.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        color: SystemSettingsPalette.primaryText
                    }
                    Text {
                        objectName: "groupAppCount"
                        text: groupRow.group.appCountText
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: SystemSettingsPalette.secondaryText
                    }
                }
                Symbol {
                    name: "chevron.right"
                    pixelSize: 12
                    color: SystemSettingsPalette.secondaryText
                }
            }
            Rectangle {
                visible: groupRow.showDivider
                x: 60
                width: parent.width - x
                height: 1
                anchors.bottom: parent.bottom
                color: SystemSettingsPalette.separator
            }
        }
        FocusRing {
            anchors.margins: 2
            cornerRadius: 6
        }
    }

    Rectangle {
        anchors.fill: parent
        color: SystemSettingsPalette.windowBackground
    }

    StackView {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
        initialItem: listLevel
    }

    Component {
        id: listLevel

        SystemSettingsPage {
            objectName: "groupListLevel"
            title: "智能优化"

            StackView.onActivated: page.viewModel.loadData()

            InsetCard {
                objectName: "switchSection"

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 16
                    Layout.bottomMargin: 16
                    spacing: 16

                    Text {
                        Layout.fillWidth: true
                        text: "智能优化"
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: SystemSettingsPalette.primaryText
                    }
                    SettingsSwitch {
                        objectName: "featureSwitch"
                        Accessible.name: "智能优化"
                        scale: 1
                        on: page.viewModel.isEnabled
                        onFlipped: on => {
                            page.viewModel.isEnabled = on
                            page.viewModel.toggleFeature(on)
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "groupSection"
                Layout.fillWidth: true
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 8

                    Text {
                        Layout.fillWidth: true
                        text: "应用分组"
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: SystemSettingsPalette.secondaryText
                    }
                    AbstractButton {
                        objectName: "createGroupButton"
                        implicitWidth: 24
                        implicitHeight: 24
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: "新建分组"
                        contentItem: Symbol {
                            name: "plus"
                            pixelSize: 12
                            color: SystemColors.blue
                        }
                        onClicked: page.viewModel.openCreateSheet()
                        FocusRing { cornerRadius: 12 }
                    }
                }
                InsetCard {
                    objectName: "groupList"
                    visible: page.viewModel.groups.length > 0

                    Repeater {
                        model: page.viewModel.groups
                        delegate: GroupRow {
                            required property var modelData
                            required property int index
                            objectName: "groupRow"
                            group: modelData
                            showDivider: index < page.viewModel.groups.length - 1
                            onClicked: stack.push(detailLevel, {groupId: modelData.id})
                        }
                    }
                }
            }
        }
    }

    Component {
        id: detailLevel

        GroupDetailEditView {
            objectName: "groupDetailLevel"
            viewModel: page.viewModel
            onDismissRequested: stack.pop(null)
        }
    }

    // The open group sheet: created and dropped by the model, so each opening starts afresh.
    ModelSheetLoader {
        objectName: "createSheetLoader"
        sheetSource: "CreateGroupSheet.qml"
        model: page.viewModel.groupSheet !== null && !page.viewModel.groupSheet.editsGroup ? page.viewModel.groupSheet : null
        onSheetClosed: page.viewModel.closeSheet()
    }
    ModelSheetLoader {
        objectName: "editSheetLoader"
        sheetSource: "EditGroupSheet.qml"
        model: page.viewModel.groupSheet !== null && page.viewModel.groupSheet.editsGroup ? page.viewModel.groupSheet : null
        // However the editing sheet closes, the group list is reloaded.
        onSheetClosed: {
            page.viewModel.closeSheet()
            page.viewModel.loadData()
        }
    }
}
