import QtQuick
import Qt5Compat.GraphicalEffects

// A black shadow of its source, drawn behind it: fill this on the source's frame and keep it
// before the source. The software renderer runs no shader effects: there it is left out.
DropShadow {
    property real shadowOpacity: 0.2

    visible: GraphicsInfo.api !== GraphicsInfo.Software

    transparentBorder: true
    samples: 2 * Math.ceil(radius) + 1
    color: Qt.rgba(0, 0, 0, shadowOpacity)
}
