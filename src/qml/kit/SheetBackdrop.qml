import QtQuick
import QtQuick.Controls
import Vorlin.Ui

// The window's content (the children), which steps back while a sheet is open: it is then
// disabled, out of the keyboard's reach, and moved out of the window, so that neither the pointer
// nor the accessibility bus finds it; what the window shows in its place is its picture as it was
// when the sheet opened, under the sheet's scrim.
Item {
    id: backdrop

    default property alias content: holder.data
    readonly property bool covered: OpenSheets.count > 0

    Item {
        id: holder
        objectName: "backdropContent"
        width: backdrop.width
        height: backdrop.height
        enabled: !backdrop.covered
    }

    WindowPicture {
        id: picture
        objectName: "backdropPicture"
        anchors.fill: parent
        visible: backdrop.covered
    }

    // The picture first, while the content still shows (and without the sheet coming up), then
    // the content goes.
    onCoveredChanged: {
        if (covered) {
            picture.capture(Overlay.overlay)
            holder.x = -2 * Math.max(backdrop.width, 1)
        } else {
            holder.x = 0
            picture.clear()
        }
    }
}
