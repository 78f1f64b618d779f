import QtQuick
import Qt5Compat.GraphicalEffects

// A black shadow of its source, drawn behind it: fill this on the source's frame and keep it
// before the source. The software renderer runs no shader effects: there no shadow is made at all,
// for making one sets up an OpenGL context and its driver, which stay for the program's life.
Loader {
    id: shadow

    property Item source
    property real radius
    property real verticalOffset
    property real shadowOpacity: 0.2

    // Unknown until the item is in a window.
    active: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    sourceComponent: DropShadow {
        source: shadow.source
        radius: shadow.radius
        verticalOffset: shadow.verticalOffset
        transparentBorder: true
        samples: 2 * Math.ceil(radius) + 1
        color: Qt.rgba(0, 0, 0, shadow.shadowOpacity)
    }
}
