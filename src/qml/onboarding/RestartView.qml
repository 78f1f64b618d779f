import QtQuick
import QtQuick.Layouts

// The onboarding's restart page: accessibility was granted during the set-up, and takes effect
// once the application starts again.
ColumnLayout {
    id: page

    signal restartRequested()
    // The page's title and text, for the sheet's name and description on the accessibility bus.
    readonly property string sheetHeading: pageTitle.text
    readonly property string sheetSummary: [noticeHeading.text, noticeText.text].join("\n")

    spacing: 30

    PermissionPageTitle {
        id: pageTitle

        objectName: "pageTitle"
        text: "需要重启应用"
    }
    OnboardingCard {
        objectName: "noticeCard"
        horizontalPadding: 40
        verticalPadding: 20
        spacing: 15
        fill: SystemSettingsPalette.faded(SystemSettingsPalette.systemOrange, 0.1)
        outline: SystemSettingsPalette.faded(SystemSettingsPalette.systemOrange, 0.3)

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: "info.circle.fill"
            pixelSize: TextStyle.title2
            color: SystemSettingsPalette.systemOrange
        }
        ReadableText {
            id: noticeHeading
            objectName: "noticeHeading"
            Layout.alignment: Qt.AlignHCenter
            text: "辅助功能权限已设置"
            textFormat: Text.PlainText
            font.pixelSize: TextStyle.headline
            font.weight: TextStyle.headlineWeight
            color: Qt.rgba(1, 1, 1, 0.9)
        }
        ReadableText {
            id: noticeText
            objectName: "noticeText"
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 60
            Layout.rightMargin: 60
            text: "重启应用后权限才能生效"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: TextStyle.subheadline
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
    OnboardingButton {
        objectName: "restartButton"
        Layout.alignment: Qt.AlignHCenter
        text: "立即重启"
        symbol: "arrow.clockwise"
        symbolFirst: true
        foreground: "white"
        fill: SystemSettingsPalette.faded(SystemSettingsPalette.systemOrange, 0.8)
        onClicked: page.restartRequested()
    }
}
