import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The application picker, a modal sheet bound to an AppPickerViewModel: a search field over the
// running applications; pressing a row toggles it in the caller's list at once, so closing keeps
// every choice.
Sheet {
    id: picker

    required property QtObject viewModel

    heading: "选择应用"
    summary: "搜索应用名称或窗口类名"
    preferredWidth: 500
    preferredHeight: 600
    padding: 24

    background: Rectangle {
        radius: 12
        color: SystemSettingsPalette.windowBackground
    }

    component AppPickerRow: AbstractButton {
        id: row

        required property string appName
        required property string bundleID
        required property string iconSource
        required property bool isSelected

        padding: 10
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.CheckBox
        Accessible.name: appName
        Accessible.description: bundleID
        Accessible.checkable: true
        Accessible.checked: isSelected

        contentItem: RowLayout {
            spacing: 12

            Item {
                implicitWidth: 32
                implicitHeight: 32

                Image {
                    objectName: "appIcon"
                    anchors.fill: parent
                    visible: row.iconSource.length > 0
                    source: row.iconSource
                    sourceSize: Qt.size(32, 32)
                }
                Symbol {
                    anchors.centerIn: parent
                    visible: row.iconSource.length === 0
                    name: "app.fill"
                    pixelSize: 26
                    color: SystemColors.blue
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    objectName: "appName"
                    Layout.fillWidth: true
                    text: row.appName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: SystemSettingsPalette.primaryText
                }
                Text {
                    objectName: "appBundleId"
                    Layout.fillWidth: true
                    text: row.bundleID
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: SystemColors.gray
                }
            }
            Symbol {
                objectName: "selectedMark"
                visible: row.isSelected
                name: "checkmark.circle.fill"
                color: SystemColors.blue
            }
        }
        background: Rectangle {
            radius: 8
            color: row.isSelected ? SystemSettingsPalette.faded(SystemColors.blue, 0.1) : "transparent"
            antialiasing: true

            HairlineOutline {
                cornerRadius: 8
                lineWidth: 1
                lineColor: row.isSelected ? SystemColors.blue : SystemSettingsPalette.faded(SystemColors.gray, 0.2)
                clippedToShape: true
            }
        }
        FocusRing { cornerRadius: 8 }
    }

    contentItem: ColumnLayout {
        spacing: 16

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: picker.heading
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.Bold
                color: SystemSettingsPalette.primaryText
            }
            Item {
                Layout.fillWidth: true
            }
            AbstractButton {
                objectName: "pickerCloseButton"
                implicitWidth: 22
                implicitHeight: 22
                focusPolicy: Qt.StrongFocus
                Accessible.name: "关闭"
                contentItem: Symbol {
                    name: "xmark.circle.fill"
                    pixelSize: 15
                    color: SystemSettingsPalette.secondaryText
                }
                onClicked: picker.close()
                FocusRing { cornerRadius: 11 }
            }
        }

        TextField {
            objectName: "appSearchField"
            Layout.fillWidth: true
            placeholderText: picker.summary
            Accessible.name: "搜索应用"
            text: picker.viewModel.searchText
            onTextEdited: picker.viewModel.searchText = text
        }

        ListView {
            objectName: "appList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
                Accessible.ignored: true
            }
            model: picker.viewModel
            delegate: Item {
                id: entry

                required property string appName
                required property string bundleID
                required property string iconSource
                required property bool isSelected
                required property bool showsRow

                width: ListView.view.width - 12
                implicitHeight: showsRow ? appRow.implicitHeight : 0
                visible: showsRow

                AppPickerRow {
                    id: appRow
                    objectName: "appRow"
                    width: parent.width
                    appName: entry.appName
                    bundleID: entry.bundleID
                    iconSource: entry.iconSource
                    isSelected: entry.isSelected
                    // An application without a name is listed but cannot be chosen.
                    Accessible.ignored: !entry.showsRow
                    onClicked: picker.viewModel.toggleApp(entry.bundleID, entry.appName)
                }
            }
        }

        ProminentButton {
            objectName: "pickerDoneButton"
            Layout.alignment: Qt.AlignHCenter
            text: "完成"
            onClicked: picker.close()
        }
    }
}
