import QtQuick

// Keeps the item with the keyboard focus in view in a scrolling area: whenever the focus moves to
// an item inside `flickable`'s content (by Tab or otherwise), the area scrolls the least that
// shows the item with a small margin. Items elsewhere (a sheet, another column) are left alone.
QtObject {
    id: scroller

    required property Flickable flickable
    property real margin: 16

    function contains(ancestor, item) {
        for (let it = item; it; it = it.parent) {
            if (it === ancestor)
                return true
        }
        return false
    }

    function reveal(item) {
        const area = scroller.flickable
        if (!item || !area || !contains(area.contentItem, item))
            return
        const box = item.mapToItem(area.contentItem, 0, 0, item.width, item.height)
        const top = area.contentY
        const bottom = top + area.height
        let target = top
        if (box.y < top + margin)
            target = box.y - margin
        else if (box.y + box.height > bottom - margin)
            target = Math.min(box.y - margin, box.y + box.height + margin - area.height)
        const lowest = Math.max(0, area.contentHeight - area.height)
        area.contentY = Math.max(0, Math.min(lowest, target))
    }

    readonly property Connections followsFocus: Connections {
        target: scroller.flickable ? scroller.flickable.Window.window : null
        function onActiveFocusItemChanged() {
            scroller.reveal(scroller.flickable.Window.activeFocusItem)
        }
    }
}
