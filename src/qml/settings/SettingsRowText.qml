import QtQuick

// The label of a settings row.
Text {
    textFormat: Text.PlainText
    font.pixelSize: 13
    color: Qt.rgba(1, 1, 1, 0.9)
}
