import QtQuick
import QtQuick.Controls

// The way on without the page's permission: a plain text button.
AbstractButton {
    id: button

    text: "暂时跳过"
    padding: 4
    opacity: down ? 0.6 : 1

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font.pixelSize: TextStyle.subheadline
        font.underline: true
        color: Qt.rgba(1, 1, 1, 0.7)
    }
}
