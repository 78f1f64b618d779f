import QtQuick

// The window's content (the children), which steps back while a sheet is open: it is then
// disabled, out of the keyboard's reach, and moved out of the window, so that neither the pointer
// nor the accessibility bus finds it; what the window shows in its place is its live picture,
// under the sheet's scrim.
Item {
    id: backdrop

    default property alias content: holder.data
    readonly property bool covered: OpenSheets.count > 0

    Item {
        id: holder
        objectName: "backdropContent"
        width: backdrop.width
        height: backdrop.height
        x: backdrop.covered ? -2 * Math.max(backdrop.width, 1) : 0
        enabled: !backdrop.covered
    }

    ShaderEffectSource {
        objectName: "backdropPicture"
        anchors.fill: parent
        visible: backdrop.covered
        sourceItem: backdrop.covered ? holder : null
        live: true
    }
}
