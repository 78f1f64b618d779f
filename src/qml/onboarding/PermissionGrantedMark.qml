import QtQuick
import QtQuick.Layouts

// The success state of a permission page: the green check over "权限已成功授予！", then the button
// that goes on.
ColumnLayout {
    id: mark

    signal continueRequested()
    readonly property string text: successText.text

    spacing: 30

    ColumnLayout {
        objectName: "successMark"
        Layout.alignment: Qt.AlignHCenter
        spacing: 15

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: "checkmark.circle.fill"
            pixelSize: TextStyle.title
            color: SystemSettingsPalette.systemGreen
        }
        ReadableText {
            id: successText
            objectName: "successText"
            Layout.alignment: Qt.AlignHCenter
            text: "权限已成功授予！"
            textFormat: Text.PlainText
            font.pixelSize: TextStyle.title2
            color: SystemSettingsPalette.systemGreen
        }
    }
    OnboardingButton {
        objectName: "continueButton"
        Layout.alignment: Qt.AlignHCenter
        text: "继续"
        symbol: "arrow.right"
        fill: SystemSettingsPalette.systemGreen
        onClicked: mark.continueRequested()
    }
}
