import QtQuick

// An outline stroked centred on its parent's edge (half the line outside), as the kit draws
// every card, button and badge border; fills its parent.
Rectangle {
    property real lineWidth: 0.5
    property real cornerRadius: 0
    property color lineColor

    anchors.fill: parent
    anchors.margins: -lineWidth / 2
    radius: cornerRadius + lineWidth / 2
    color: "transparent"
    border.width: lineWidth
    border.color: lineColor
    antialiasing: true
}
