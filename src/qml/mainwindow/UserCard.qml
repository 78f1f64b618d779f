import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The sidebar's user card: the signed-in phone number (masked) with a chevron that opens the
// user menu and its sign-out, or "未登录" with the "登录" button. Reads and changes the main
// window's state (ContentViewModel).
ColumnLayout {
    id: user

    required property QtObject viewModel
    readonly property bool signedIn: viewModel.isLoggedIn

    spacing: 6

    Item {
        objectName: "userCard"
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 28

        TapHandler {
            onTapped: if (user.signedIn) user.viewModel.toggleUserMenu(true)
        }

        RowLayout {
            id: card
            x: 16
            y: 14
            width: parent.width - 32

            Symbol {
                name: "person.circle"
                pixelSize: 20
                color: SystemSettingsPalette.secondaryText
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "userName"
                    text: user.signedIn ? user.viewModel.maskedUserPhone : "未登录"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: SystemSettingsPalette.primaryText
                }
                Text {
                    objectName: "userCaption"
                    text: user.signedIn ? "当前账号" : "请先登录"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: SystemSettingsPalette.secondaryText
                }
            }
            Item {
                Layout.fillWidth: true
            }
            AbstractButton {
                objectName: "userMenuButton"
                visible: user.signedIn
                padding: 4
                focusPolicy: Qt.StrongFocus
                Accessible.name: "账号菜单"
                Accessible.description: user.viewModel.maskedUserPhone
                onClicked: user.viewModel.toggleUserMenu(false)
                contentItem: Symbol {
                    name: "chevron.down"
                    pixelSize: 10
                    color: SystemSettingsPalette.secondaryText
                    rotation: user.viewModel.showUserMenu ? 180 : 0
                    Behavior on rotation {
                        NumberAnimation {
                            duration: 200
                            easing.type: Easing.InOutQuad
                        }
                    }
                }
                FocusRing { cornerRadius: 4 }
            }
            AbstractButton {
                objectName: "loginButton"
                visible: !user.signedIn
                padding: 2
                focusPolicy: Qt.StrongFocus
                text: "登录"
                onClicked: user.viewModel.requestLogin()
                contentItem: Text {
                    text: parent.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SystemSettingsPalette.accent
                }
                FocusRing { cornerRadius: 4 }
            }
        }
    }

    // The user menu: fades in and moves down from the card's edge.
    Item {
        id: menu
        objectName: "userMenu"
        readonly property bool open: user.signedIn && user.viewModel.showUserMenu
        Layout.fillWidth: true
        Layout.preferredHeight: open ? menuColumn.implicitHeight : 0
        clip: true
        visible: open || shift.running || fade.running
        opacity: open ? 1 : 0
        Behavior on opacity {
            enabled: user.viewModel.userMenuAnimated
            NumberAnimation {
                id: fade
                duration: 200
                easing.type: Easing.InOutQuad
            }
        }
        Behavior on Layout.preferredHeight {
            enabled: user.viewModel.userMenuAnimated
            NumberAnimation {
                id: shift
                duration: 200
                easing.type: Easing.InOutQuad
            }
        }

        ColumnLayout {
            id: menuColumn
            width: parent.width
            y: parent.height - implicitHeight
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: SystemSettingsPalette.separator
            }
            AbstractButton {
                id: signOut
                objectName: "signOutButton"
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: "注销"
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                bottomPadding: 8
                onClicked: user.viewModel.logout()
                contentItem: RowLayout {
                    Symbol {
                        name: "rectangle.portrait.and.arrow.right"
                        pixelSize: 14
                        color: SystemSettingsPalette.primaryText
                    }
                    Text {
                        text: "注销"
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: SystemSettingsPalette.primaryText
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        radius: 8
                        color: SystemSettingsPalette.faded(SystemSettingsPalette.accentFill, 0.18)
                        antialiasing: true
                    }
                }
                FocusRing {
                    anchors.leftMargin: 5
                    anchors.rightMargin: 5
                    cornerRadius: 8
                }
            }
        }
    }
}
