import QtQuick
import QtQuick.Layouts

// The onboarding's microphone page: while no microphone is usable, why it is needed and the
// button that checks again; once it is, the success mark and the button that goes on.
// `hasPermission` is the flow's; the page only reads it.
ColumnLayout {
    id: page

    property bool hasPermission: false
    signal continueRequested()
    signal requestPermissionRequested()
    // The page's title and text, for the sheet's name and description on the accessibility bus.
    readonly property string sheetHeading: pageTitle.text
    readonly property string sheetSummary: hasPermission ? grantedState.text : [requestHeading.text, requestHint.text].join("\n")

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
            text: "检测麦克风"
            symbol: "mic.fill"
            symbolFirst: true
            foreground: "white"
            fill: Qt.rgba(1, 1, 1, 0.2)
            outlined: true
            onClicked: page.requestPermissionRequested()
        }
    }
}
