import QtQuick
import QtQuick.Controls
import "FocusChain.js" as FocusChain

// A modal sheet over its window: opaque, over a dimmed window, as wide and high as it prefers but
// never beyond the window (less a margin). While it is open it has the keyboard: it gives the
// focus to its first control when it opens, Tab stays inside it, and Escape closes it unless
// escapeCloses is false (a sheet that closes in its own way handles Escape itself). What is behind
// it is left to the window's SheetBackdrop. On the accessibility bus it is a dialog named after its
// heading, described by its text.
Popup {
    id: sheet

    property string heading
    property string summary
    property real preferredWidth: 400
    property real preferredHeight: 300
    property real windowMargin: 16
    // Where the sheet would rather be centred, in the window's coordinates: it moves to the middle
    // of the window when it does not fit there. Empty: the middle of the window.
    property rect area
    property bool escapeCloses: true
    // The control the focus goes to when the sheet opens; none: its first control.
    property Item initialFocusItem: null

    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property bool fitsArea: area.width > 0 && width + 2 * windowMargin <= area.width
                                     && height + 2 * windowMargin <= area.height

    parent: Overlay.overlay
    width: Math.max(0, Math.min(preferredWidth, windowWidth - 2 * windowMargin))
    height: Math.max(0, Math.min(preferredHeight, windowHeight - 2 * windowMargin))
    x: fitsArea ? area.x + (area.width - width) / 2 : (windowWidth - width) / 2
    y: fitsArea ? area.y + (area.height - height) / 2 : (windowHeight - height) / 2
    modal: true
    focus: true
    closePolicy: escapeCloses ? Popup.CloseOnEscape : Popup.NoAutoClose

    // A popup is no item: the bus sees its frame, the item its content and background are in.
    Component.onCompleted: {
        const frame = sheet.contentItem.parent
        frame.Accessible.role = Accessible.Dialog
        frame.Accessible.name = Qt.binding(() => sheet.heading)
        frame.Accessible.description = Qt.binding(() => sheet.summary)
    }

    Overlay.modal: Rectangle {
        objectName: "sheetScrim"
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    onOpened: Qt.callLater(sheet.focusFirstControl)

    // Gives the focus to the sheet's first control (as when it opens, or when its page changes).
    function focusFirstControl(): void {
        if (!sheet.opened)
            return
        if (initialFocusItem && initialFocusItem.visible && initialFocusItem.enabled && !initialFocused) {
            initialFocused = true
            initialFocusItem.forceActiveFocus(Qt.TabFocusReason)
        } else if (!FocusChain.enter(sheet.contentItem)) {
            sheet.contentItem.forceActiveFocus()
        }
    }
    property bool initialFocused: false
    onClosed: initialFocused = false

    // A control that had the focus went away (hidden, disabled, another page of the sheet): the
    // focus, left with the sheet itself, goes on to the sheet's first control.
    Connections {
        target: sheet.opened ? sheet.contentItem.Window.window : null
        function onActiveFocusItemChanged() {
            const item = sheet.contentItem.Window.activeFocusItem
            if (item === sheet.contentItem || item === sheet.contentItem.parent)
                Qt.callLater(sheet.focusFirstControl)
        }
    }

    // Counted among the open sheets for as long as it shows.
    property bool counted: false
    onVisibleChanged: {
        if (visible === counted)
            return
        counted = visible
        OpenSheets.count += visible ? 1 : -1
    }
    Component.onDestruction: if (counted) OpenSheets.count -= 1
}
