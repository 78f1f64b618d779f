import QtQuick
import QtQuick.Layouts

// One permission of the welcome page: its symbol on a faint disc, its name and what it is for.
// Fills its container's width with the content at the leading edge.
RowLayout {
    id: item

    property string icon
    property string title
    property string description

    spacing: 15

    Rectangle {
        objectName: "permissionDisc"
        Layout.preferredWidth: 45
        Layout.preferredHeight: 45
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.1)
        antialiasing: true

        Symbol {
            objectName: "permissionSymbol"
            anchors.centerIn: parent
            name: item.icon
            pixelSize: TextStyle.title3
            color: "white"
        }
    }
    ColumnLayout {
        spacing: 4

        ReadableText {
            objectName: "permissionTitle"
            text: item.title
            textFormat: Text.PlainText
            font.pixelSize: TextStyle.headline
            font.weight: TextStyle.headlineWeight
            color: "white"
        }
        ReadableText {
            objectName: "permissionDescription"
            text: item.description
            textFormat: Text.PlainText
            font.pixelSize: TextStyle.caption
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }
    Item {
        Layout.fillWidth: true
    }
}
