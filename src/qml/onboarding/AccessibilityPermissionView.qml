import QtQuick
import QtQuick.Layouts

// The onboarding's accessibility page: while the permission is missing, how to turn on the
// desktop's accessibility support, the button that does it, what the latest check found and a
// way on without it; once granted, the success mark and the button that goes on. The
// properties are the flow's; the page only reads them.
ColumnLayout {
    id: page

    property bool hasPermission: false
    property string problem
    property bool enabling: false
    signal continueRequested()
    signal openSettingsRequested()
    signal skipRequested()
    // The page's title and text, for the sheet's name and description on the accessibility bus.
    readonly property string sheetHeading: pageTitle.text
    readonly property string sheetSummary: hasPermission ? grantedState.text
                                                         : [instructionHeading.text, autoDetectCaption.text, problem].filter(line => line).join("\n")

    spacing: 30

    PermissionPageTitle {
        id: pageTitle

        objectName: "pageTitle"
        text: "辅助功能权限"
    }
    PermissionGrantedMark {
        id: grantedState
        objectName: "grantedState"
        Layout.alignment: Qt.AlignHCenter
        visible: page.hasPermission
        onContinueRequested: page.continueRequested()
    }
    ColumnLayout {
        objectName: "instructionState"
        Layout.alignment: Qt.AlignHCenter
        visible: !page.hasPermission
        spacing: 30

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 20

            ReadableText {
                id: instructionHeading

                objectName: "instructionHeading"
                Layout.alignment: Qt.AlignHCenter
                text: "请按照以下步骤授予权限"
                textFormat: Text.PlainText
                font.pixelSize: TextStyle.headline
                font.weight: TextStyle.headlineWeight
                color: Qt.rgba(1, 1, 1, 0.9)
            }
            OnboardingCard {
                objectName: "stepsCard"
                horizontalPadding: 60
                verticalPadding: 20
                spacing: 15

                StepItem {
                    objectName: "step1"
                    number: 1
                    text: "点击下方按钮开启系统的辅助技术支持"
                }
                StepItem {
                    objectName: "step2"
                    number: 2
                    text: "如仍未生效，请在系统设置的辅助功能中开启辅助技术"
                }
                StepItem {
                    objectName: "step3"
                    number: 3
                    text: "需要在 X11 桌面会话中使用"
                }
            }
        }
        OnboardingButton {
            objectName: "openSettingsButton"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 220
            text: page.enabling ? "正在开启…" : "开启辅助功能"
            enabled: !page.enabling
            symbol: "gearshape.fill"
            symbolFirst: true
            foreground: "white"
            fill: Qt.rgba(1, 1, 1, 0.12)
            outlined: true
            onClicked: page.openSettingsRequested()
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            ReadableText {
                id: autoDetectCaption
                objectName: "autoDetectCaption"
                Layout.alignment: Qt.AlignHCenter
                text: "设置后会自动检测并继续"
                textFormat: Text.PlainText
                font.pixelSize: TextStyle.caption
                color: Qt.rgba(1, 1, 1, 0.5)
            }
            OnboardingCheckResult {
                objectName: "checkResult"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: Math.max(0, page.width - 120)
                text: page.problem
            }
            OnboardingSkipButton {
                objectName: "skipButton"
                Layout.alignment: Qt.AlignHCenter
                onClicked: page.skipRequested()
            }
        }
    }
}
