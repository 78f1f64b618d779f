import QtQuick

// The web view process's window: the history page's web view between two stops of the Tab
// chain, which hand the keyboard back to the program's window when Tab or Shift+Tab leaves the
// page.
Item {
    id: root

    required property QtObject host
    required property QtObject session

    function focusPage(): void {
        page.forceActiveFocus(Qt.TabFocusReason)
    }

    component Exit: Item {
        required property bool forward
        activeFocusOnTab: true
        onActiveFocusChanged: {
            if (!activeFocus)
                return
            root.session.leaveFocus(forward)
            root.focusPage()
        }
    }

    Exit { forward: false }
    HistoryWebEngineView {
        id: page
        anchors.fill: parent
        host: root.host
    }
    Exit { forward: true }
}
