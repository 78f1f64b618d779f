import QtQuick
import QtQuick.Layouts

// One benefit of an engine: a tinted symbol beside a title and a short explanation.
RowLayout {
    id: row

    property string icon
    property color color
    property string title
    property string subtitle

    spacing: 10

    Item {
        implicitWidth: 20
        implicitHeight: 20
        Symbol {
            anchors.centerIn: parent
            name: row.icon
            pixelSize: 14
            color: row.color
        }
    }
    ColumnLayout {
        spacing: 2
        Text {
            objectName: "featureTitle"
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.9)
        }
        Text {
            text: row.subtitle
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: Qt.rgba(1, 1, 1, 0.5)
        }
    }
}
