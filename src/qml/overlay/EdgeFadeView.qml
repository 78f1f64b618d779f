import QtQuick

// The fade at one end of the live text: the strip's black at 0.85 at that edge, clear inwards.
Rectangle {
    id: fade

    property string side: "left" // or "right"

    readonly property color opaque: Qt.rgba(0, 0, 0, 0.85)
    readonly property color clear: Qt.rgba(0, 0, 0, 0)

    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop {
            position: 0
            color: fade.side === "left" ? fade.opaque : fade.clear
        }
        GradientStop {
            position: 1
            color: fade.side === "left" ? fade.clear : fade.opaque
        }
    }
}
