import QtQuick

// An outline of its parent's shape, as the kit strokes every card, button and badge border:
// centred on the edge (half the line outside), or, for a shape that is clipped after stroking,
// only the inner half of the line.
Rectangle {
    property real lineWidth: 0.5
    property real cornerRadius: 0
    property color lineColor
    property bool clippedToShape: false

    readonly property real outset: clippedToShape ? 0 : lineWidth / 2

    anchors.fill: parent
    anchors.margins: -outset
    radius: cornerRadius + outset
    color: "transparent"
    border.width: clippedToShape ? lineWidth / 2 : lineWidth
    border.color: lineColor
    antialiasing: true
}
