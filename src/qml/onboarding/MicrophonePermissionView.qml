import QtQuick
import QtQuick.Layouts

// The onboarding's microphone page: while no microphone is usable, why it is needed, the button
// that checks again, what the latest check found and a way on without it; once it is, the
// success mark and the button that goes on. The properties are the flow's; the page only reads
// them.
ColumnLayout {
    id: page

    property bool hasPermission: false
    property string problem
    property bool checking: false
    signal continueRequested()
    signal requestPermissionRequested()
    signal skipRequested()
    // The page's title and text, for the sheet's name and description on the accessibility bus
    // (with what the check found missing, when it did).
    readonly property string sheetHeading: pageTitle.text
    readonly property string sheetSummary: hasPermission ? grantedState.text
                                                         : [requestHeading.text, requestHint.text, problem].filter(line => line).join("\n")

    spacing: 30

    PermissionPageTitle {
        id: pageTitle

        objectName: "pageTitle"
        text: "所需权限"
    }
    PermissionGrantedMark {
        id: grantedState
        objectName: "grantedState"
        Layout.alignment: Qt.AlignHCenter
        visible: page.hasPermission
        onContinueRequested: page.continueRequested()
    }
    ColumnLayout {
        objectName: "requestState"
        Layout.alignment: Qt.AlignHCenter
        visible: !page.hasPermission
        spacing: 30

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 20

            Symbol {
                Layout.alignment: Qt.AlignHCenter
                name: "waveform"
                pixelSize: TextStyle.title
                color: SystemSettingsPalette.faded(SystemSettingsPalette.systemBlue, 0.5)
            }
            ReadableText {
                id: requestHeading
                objectName: "requestHeading"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: Math.max(0, page.width - 120)
                text: "我们需要麦克风权限来进行语音识别"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: TextStyle.headline
                font.weight: TextStyle.headlineWeight
                color: Qt.rgba(1, 1, 1, 0.9)
            }
            ReadableText {
                id: requestHint
                objectName: "requestHint"
                Layout.alignment: Qt.AlignHCenter
                text: "请连接麦克风后点击下方按钮重新检测"
                textFormat: Text.PlainText
                font.pixelSize: TextStyle.subheadline
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
        OnboardingButton {
            objectName: "requestButton"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 220
            text: page.checking ? "正在检测…" : "检测麦克风"
            enabled: !page.checking
            symbol: "mic.fill"
            symbolFirst: true
            foreground: "white"
            fill: Qt.rgba(1, 1, 1, 0.2)
            outlined: true
            onClicked: page.requestPermissionRequested()
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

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
