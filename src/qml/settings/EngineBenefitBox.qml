import QtQuick
import QtQuick.Layouts

// The box of an engine's benefits that opens its content: an emoji and a headline above its
// FeatureRows.
Rectangle {
    id: box

    property string emoji
    property string headline
    default property alias rows: rowColumn.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Qt.rgba(1, 1, 1, 0.05)
    border.color: Qt.rgba(1, 1, 1, 0.1)
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                text: box.emoji
                font.pixelSize: 18
            }
            Text {
                objectName: "benefitHeadline"
                Layout.fillWidth: true
                text: box.headline
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.95)
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        ColumnLayout {
            id: rowColumn
            Layout.fillWidth: true
            spacing: 10
        }
    }
}
