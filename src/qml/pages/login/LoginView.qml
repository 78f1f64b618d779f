import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The sign-in sheet: a fixed card with the logo and either the phone-and-code form or, once
// signed in, the phone number and a logout button. A modal sheet; the close button, Escape, and the
// model once a login has given a phone number, ask the presenter to close it through
// dismissRequested(). Every control is in the Tab chain; Return in the phone field asks for the
// code as its button would, in the code field signs in; once the code is sent the focus moves to
// the code field. All logic is in the view model (LoginViewModel).
Sheet {
    id: sheet

    required property QtObject viewModel
    signal dismissRequested()

    readonly property color systemRed: SystemSettingsPalette.dark ? "#ff453a" : "#ff3b30"
    readonly property color primary: SystemSettingsPalette.primaryText

    function primaryAt(opacity: real): color {
        return Qt.rgba(primary.r, primary.g, primary.b, opacity)
    }

    // The rounded, faintly filled box of both text fields.
    // The field inside has the focus: the outline is the accent's, so the user sees where typing goes.
    component FieldBox: Rectangle {
        property bool focused: false
        Layout.fillWidth: true
        implicitHeight: 32
        radius: 8
        color: sheet.primaryAt(0.06)
        antialiasing: true
        border.width: focused ? 2 : 1
        border.color: focused ? SystemSettingsPalette.accent : sheet.primaryAt(0.15)
    }

    component FieldLabel: Text {
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.Medium
        color: SystemSettingsPalette.secondaryText
    }

    component PlainField: TextField {
        Layout.fillWidth: true
        background: null
        padding: 0
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 13
        color: SystemSettingsPalette.primaryText
        placeholderTextColor: SystemSettingsPalette.tertiaryText
        selectByMouse: true
    }

    // A link-styled button that leads nowhere: the documents are not part of the program.
    component InertLink: AbstractButton {
        id: link
        focusPolicy: Qt.StrongFocus
        contentItem: Text {
            text: link.text
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: SystemSettingsPalette.accent
        }
        FocusRing { cornerRadius: 2 }
    }

    component AgreementText: Text {
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: SystemSettingsPalette.secondaryText
    }

    heading: viewModel.isLoggedIn ? "已登录" : "手机号登录"
    summary: viewModel.isLoggedIn ? "手机号: " + viewModel.userPhone : "登录即表示同意《用户协议》和《隐私政策》"
    preferredWidth: 340
    preferredHeight: 340
    padding: 0
    escapeCloses: false

    Connections {
        target: sheet.viewModel
        function onDismissRequested() {
            sheet.dismissRequested()
        }
        // The code is on its way: the next thing to type is the code.
        function onCountdownSecondsChanged() {
            if (sheet.viewModel.countdownSeconds > 0 && sheet.opened && !codeField.activeFocus)
                codeField.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    background: Rectangle {
        objectName: "loginCard"
        radius: 24
        // Opaque: the window behind is dimmed, and its text must not show through the form.
        color: SystemSettingsPalette.cardBackground
        antialiasing: true
    }

    contentItem: Item {
        Keys.onEscapePressed: sheet.dismissRequested()

        ColumnLayout {
            anchors.fill: parent
            spacing: 6

            Image {
                objectName: "logoImage"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                source: "qrc:/images/logo-large.svg"
                sourceSize: Qt.size(96, 96)
                fillMode: Image.PreserveAspectFit
            }

            ColumnLayout {
                objectName: "signedInBlock"
                visible: sheet.viewModel.isLoggedIn
                Layout.fillWidth: true
                spacing: 0

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 8
                    text: "已登录"
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.bold: true
                    color: sheet.primary
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    spacing: 28
                    RowLayout {
                        Layout.bottomMargin: 8
                        spacing: 6
                        Text {
                            text: "手机号:"
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: sheet.primary
                        }
                        Text {
                            objectName: "userPhoneText"
                            text: sheet.viewModel.userPhone
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: sheet.primary
                        }
                    }
                    Button {
                        objectName: "logoutButton"
                        Layout.fillWidth: true
                        text: "退出登录"
                        topPadding: 14
                        bottomPadding: 14
                        highlighted: true
                        palette.dark: SystemSettingsPalette.accent
                        palette.brightText: "#ffffff"
                        onClicked: sheet.viewModel.logout()
                        FocusRing {}
                    }
                }
                Item { Layout.fillHeight: true }
            }

            ColumnLayout {
                objectName: "loginBlock"
                visible: !sheet.viewModel.isLoggedIn
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "手机号登录"
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.bold: true
                    color: sheet.primary
                }

                ColumnLayout {
                    objectName: "loginForm"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 10

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        FieldLabel { text: "手机号" }
                        FieldBox {
                            focused: phoneField.activeFocus
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 8
                                Text {
                                    text: "+86"
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                    color: SystemSettingsPalette.secondaryText
                                }
                                PlainField {
                                    id: phoneField
                                    objectName: "phoneField"
                                    Accessible.name: "手机号"
                                    placeholderText: "请输入手机号"
                                    text: sheet.viewModel.phoneNumber
                                    onTextEdited: sheet.viewModel.phoneNumber = text
                                    onAccepted: if (sendCodeButton.enabled) sheet.viewModel.sendVerificationCode()
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        FieldLabel { text: "验证码" }
                        FieldBox {
                            focused: codeField.activeFocus
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 8
                                spacing: 0
                                PlainField {
                                    id: codeField
                                    objectName: "codeField"
                                    Accessible.name: "验证码"
                                    placeholderText: "请输入验证码"
                                    text: sheet.viewModel.verificationCode
                                    onTextEdited: sheet.viewModel.verificationCode = text
                                    onAccepted: if (loginButton.enabled) sheet.viewModel.login()
                                }
                                Rectangle {
                                    Layout.leftMargin: 8
                                    Layout.rightMargin: 8
                                    implicitWidth: 1
                                    implicitHeight: 20
                                    color: SystemSettingsPalette.separator
                                }
                                AbstractButton {
                                    id: sendCodeButton
                                    objectName: "sendCodeButton"
                                    Accessible.name: sheet.viewModel.sendCodeButtonTitle
                                    implicitWidth: 70
                                    implicitHeight: 24
                                    focusPolicy: Qt.StrongFocus
                                    enabled: !sheet.viewModel.isSendCodeButtonDisabled
                                    onClicked: sheet.viewModel.sendVerificationCode()
                                    contentItem: Item {
                                        BusyIndicator {
                                            objectName: "sendCodeIndicator"
                                            anchors.centerIn: parent
                                            visible: sheet.viewModel.isSendingCode
                                            running: visible
                                            implicitWidth: 16
                                            implicitHeight: 16
                                            palette.dark: SystemSettingsPalette.secondaryText
                                        }
                                        Text {
                                            objectName: "sendCodeLabel"
                                            anchors.centerIn: parent
                                            visible: !sheet.viewModel.isSendingCode
                                            text: sheet.viewModel.sendCodeButtonTitle
                                            textFormat: Text.PlainText
                                            font.pixelSize: 11
                                            font.weight: Font.Medium
                                            // White in the dark main window, readable in a light one.
                                            color: sendCodeButton.enabled ? SystemSettingsPalette.primaryText : "#8e8e93"
                                        }
                                    }
                                    FocusRing { cornerRadius: 4 }
                                }
                            }
                        }
                    }

                    // The latest error, else what in config.json keeps the servers away.
                    Rectangle {
                        objectName: "errorLine"
                        readonly property string message: sheet.viewModel.errorMessage.length > 0
                                                          ? sheet.viewModel.errorMessage
                                                          : sheet.viewModel.configurationProblem
                        visible: message.length > 0
                        Layout.fillWidth: true
                        implicitHeight: errorRow.implicitHeight + 12
                        radius: 6
                        color: Qt.rgba(sheet.systemRed.r, sheet.systemRed.g, sheet.systemRed.b, 0.1)
                        border.width: 1
                        border.color: Qt.rgba(sheet.systemRed.r, sheet.systemRed.g, sheet.systemRed.b, 0.3)
                        antialiasing: true

                        RowLayout {
                            id: errorRow
                            x: 10
                            y: 6
                            width: parent.width - 20
                            spacing: 6
                            Symbol {
                                name: "exclamationmark.triangle.fill"
                                pixelSize: 11
                                color: sheet.systemRed
                            }
                            Text {
                                objectName: "errorText"
                                Layout.fillWidth: true
                                text: errorRow.parent.message
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                color: sheet.systemRed
                            }
                        }
                    }

                    Button {
                        id: loginButton
                        objectName: "loginButton"
                        Accessible.name: "登录"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        topPadding: 0
                        bottomPadding: 0
                        enabled: !sheet.viewModel.isLoading
                        highlighted: true
                        palette.dark: enabled ? SystemSettingsPalette.accent
                                              : SystemSettingsPalette.faded(SystemSettingsPalette.accent, 0.6)
                        onClicked: sheet.viewModel.login()
                        FocusRing {}
                        contentItem: Item {
                            implicitHeight: loginLabel.implicitHeight + 20
                            RowLayout {
                                id: loginLabel
                                anchors.centerIn: parent
                                spacing: 8
                                BusyIndicator {
                                    objectName: "loginIndicator"
                                    visible: sheet.viewModel.isLoading
                                    running: visible
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    palette.dark: "#ffffff"
                                }
                                Symbol {
                                    visible: !sheet.viewModel.isLoading
                                    name: "person.fill"
                                    pixelSize: 13
                                    color: "#ffffff"
                                }
                                Text {
                                    objectName: "loginButtonText"
                                    text: sheet.viewModel.isLoading ? "登录中..." : "登    录"
                                    textFormat: Text.PlainText
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: "#ffffff"
                                }
                            }
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                    Layout.minimumHeight: 8
                }

                RowLayout {
                    objectName: "agreementRow"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 8
                    spacing: 4
                    AgreementText { text: "登录即表示同意" }
                    InertLink {
                        objectName: "userAgreementLink"
                        text: "《用户协议》"
                    }
                    AgreementText { text: "和" }
                    InertLink {
                        objectName: "privacyPolicyLink"
                        text: "《隐私政策》"
                    }
                }
            }
        }

        AbstractButton {
            id: closeButton
            objectName: "closeButton"
            Accessible.name: "关闭"
            x: 12
            y: 12
            implicitWidth: 24
            implicitHeight: 24
            focusPolicy: Qt.StrongFocus
            onClicked: sheet.dismissRequested()
            background: Rectangle {
                radius: width / 2
                color: SystemSettingsPalette.faded(SystemSettingsPalette.cardBackground, 0.8)
            }
            contentItem: Symbol {
                name: "xmark.circle.fill"
                pixelSize: 18
                color: SystemSettingsPalette.faded(SystemSettingsPalette.secondaryText, 0.8)
            }
            FocusRing { cornerRadius: 12 }
        }
    }
}
