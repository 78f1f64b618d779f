import QtQuick
import QtQuick.Layouts
import Vorlin.Ui

// The onboarding's first page: the greeting, the two permissions the application needs (whatever
// their state) and the button that starts the set-up.
ColumnLayout {
    id: page

    signal continueRequested()
    // The page's title and text, for the sheet's name and description on the accessibility bus.
    readonly property string sheetHeading: welcomeTitle.text
    readonly property string sheetSummary: [welcomeSubtitle.text, welcomeExplanation.text].join("\n")

    spacing: 30

    ReadableText {
        id: welcomeTitle
        objectName: "welcomeTitle"
        Layout.alignment: Qt.AlignHCenter
        text: "欢迎使用 " + ProductInfo.displayName
        textFormat: Text.PlainText
        font.pixelSize: 36
        font.weight: Font.Bold
        color: "white"
    }
    ReadableText {
        id: welcomeSubtitle
        objectName: "welcomeSubtitle"
        Layout.alignment: Qt.AlignHCenter
        text: "让语音成为您的输入方式"
        textFormat: Text.PlainText
        font.pixelSize: TextStyle.title3
        color: Qt.rgba(1, 1, 1, 0.8)
    }
    ReadableText {
        id: welcomeExplanation
        objectName: "welcomeExplanation"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: Math.max(0, page.width - 120)
        text: "为了让应用正常工作，我们需要设置一些必要的权限"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: TextStyle.body
        color: Qt.rgba(1, 1, 1, 0.6)
    }
    OnboardingCard {
        objectName: "permissionCard"
        fillWidth: true
        horizontalPadding: 80
        verticalPadding: 20
        spacing: 20
        outline: Qt.rgba(1, 1, 1, 0.1)

        PermissionItem {
            objectName: "accessibilityItem"
            Layout.fillWidth: true
            icon: "lock.shield.fill"
            title: "辅助功能权限"
            description: "用于模拟键盘输入"
        }
        PermissionItem {
            objectName: "microphoneItem"
            Layout.fillWidth: true
            icon: "mic.fill"
            title: "麦克风权限"
            description: "用于语音识别"
        }
    }
    OnboardingButton {
        objectName: "welcomeButton"
        Layout.alignment: Qt.AlignHCenter
        text: "开始设置"
        symbol: "arrow.right"
        textPixelSize: TextStyle.headline
        textWeight: TextStyle.headlineWeight
        onClicked: page.continueRequested()
    }
}
