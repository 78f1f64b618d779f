import QtQuick
import QtQuick.Layouts

// The title of the permission and restart pages.
ReadableText {
    Layout.alignment: Qt.AlignHCenter
    textFormat: Text.PlainText
    font.pixelSize: 32
    font.weight: Font.Bold
    color: "white"
}
