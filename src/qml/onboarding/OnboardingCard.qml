import QtQuick
import QtQuick.Layouts

// A rounded card of the onboarding pages: its children stacked in a column, padded, on a faint
// fill with an optional outline. Place it in a ColumnLayout; it is as wide as its padded content,
// or as the column when fillWidth is set.
Item {
    id: card

    default property alias content: column.data
    property alias spacing: column.spacing
    property real horizontalPadding: 0
    property real verticalPadding: 0
    property color fill: Qt.rgba(1, 1, 1, 0.05)
    property color outline: "transparent"
    property bool fillWidth: false

    Layout.alignment: Qt.AlignHCenter
    Layout.fillWidth: fillWidth
    implicitWidth: column.implicitWidth + 2 * horizontalPadding
    implicitHeight: column.implicitHeight + 2 * verticalPadding

    Rectangle {
        objectName: "cardBackground"
        anchors.fill: parent
        radius: 15
        color: card.fill
        border.width: card.outline.a > 0 ? 1 : 0
        border.color: card.outline
        antialiasing: true
    }
    ColumnLayout {
        id: column
        x: card.horizontalPadding
        y: card.verticalPadding
        width: card.width - 2 * card.horizontalPadding
    }
}
