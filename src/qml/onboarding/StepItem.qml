import QtQuick
import QtQuick.Layouts

// A numbered instruction: the number on a 28-point disc, then the text. As wide as its content;
// its container decides where it sits.
RowLayout {
    id: item

    property int number
    property string text

    spacing: 15

    Rectangle {
        objectName: "stepDisc"
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.2)
        antialiasing: true

        Text {
            objectName: "stepNumber"
            anchors.centerIn: parent
            text: String(item.number)
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.Bold
            color: "white"
        }
    }
    ReadableText {
        objectName: "stepText"
        text: item.text
        textFormat: Text.PlainText
        font.pixelSize: TextStyle.body
        color: Qt.rgba(1, 1, 1, 0.9)
    }
}
