import QtQuick
import QtQuick.Layouts

// One card of the settings page: its symbol and title above a hairline, then its content, on a
// translucent rounded panel. The page is always dark, so everything here is white on that panel.
// paletteIcon draws the larger symbol in the first of iconColors (one-colour symbols have no
// second layer for the second colour).
Item {
    id: card

    property string title
    property string icon
    property string subtitle
    property bool paletteIcon: false
    property var iconColors: []
    property bool contentCentred: true
    property alias contentSpacing: contentColumn.spacing
    default property alias content: contentColumn.data

    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    implicitHeight: column.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.05) // the regular material, as a fixed fill
        border.color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 0.5
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12

            Item {
                implicitWidth: 24
                implicitHeight: 24
                Symbol {
                    objectName: "cardIcon"
                    anchors.centerIn: parent
                    name: card.icon
                    pixelSize: card.paletteIcon ? 20 : 14
                    color: card.paletteIcon && card.iconColors.length > 0 ? card.iconColors[0] : Qt.rgba(1, 1, 1, 0.9)
                }
            }
            ColumnLayout {
                spacing: 3
                Text {
                    objectName: "cardTitle"
                    text: card.title
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: "white"
                }
                Text {
                    visible: card.subtitle.length > 0
                    text: card.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.65)
                }
            }
            Item { Layout.fillWidth: true }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            implicitHeight: 0.5
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        ColumnLayout {
            id: contentColumn
            Layout.fillWidth: true
            Layout.leftMargin: 44
            Layout.rightMargin: 8
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 16
        }
    }
}
