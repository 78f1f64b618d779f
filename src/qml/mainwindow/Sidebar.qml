import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlin.Ui

// The main window's sidebar: the application's header, the four pages, and at the bottom the user
// card (the masked phone number with a menu to sign out, or a button to sign in). It keeps no
// state: it reads and changes the main window's (ContentViewModel). Its rows and buttons are in
// the window's Tab chain, before the page's controls.
Rectangle {
    id: sidebar

    required property QtObject viewModel
    // The user card with its menu, which a press elsewhere closes.
    readonly property alias userArea: userArea

    color: SystemSettingsPalette.sidebarBackground
    implicitWidth: 250

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "sidebarHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 20
            Layout.bottomMargin: 14
            spacing: 12

            Image {
                objectName: "logo"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                source: "qrc:/images/logo-large.svg"
                sourceSize: Qt.size(56, 56)
                fillMode: Image.Stretch
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "productName"
                    text: ProductInfo.displayName
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: SystemSettingsPalette.primaryText
                }
                Text {
                    text: "设置"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: SystemSettingsPalette.secondaryText
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }

        ColumnLayout {
            objectName: "pageList"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 0

            Repeater {
                model: sidebar.viewModel.sidebarItems
                delegate: MenuItemView {
                    required property var modelData
                    objectName: "pageRow" + modelData.value
                    Layout.fillWidth: true
                    title: modelData.title
                    symbol: modelData.symbol
                    isSelected: modelData.value === sidebar.viewModel.selectedMenuItem

                    TapHandler {
                        onTapped: sidebar.viewModel.select(parent.modelData.value, true)
                    }
                    Accessible.onPressAction: sidebar.viewModel.select(modelData.value, true)
                    // From the keyboard as from the pointer: Return, Enter or Space opens the page.
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                            sidebar.viewModel.select(modelData.value, true)
                            event.accepted = true
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        ColumnLayout {
            id: userArea
            objectName: "userArea"
            Layout.fillWidth: true
            spacing: 6

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: SystemSettingsPalette.separator
            }
            UserCard {
                Layout.fillWidth: true
                viewModel: sidebar.viewModel
            }
        }
    }
}
