import QtQuick
import QtQuick.Controls

// The recording-history page's web view: its content comes from the web view process, whose
// window its host (a C++ ProcessHistoryWebHost) keeps over this item. Tab stops here and hands
// the keyboard to the page; a web view that could not start or stopped says so here instead.
FocusScope {
    id: root

    required property QtObject host
    // What shows behind the page's transparent parts.
    property color backgroundColor: SystemSettingsPalette.windowBackground

    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (activeFocus)
            root.host.focusView()
    }
    onBackgroundColorChanged: root.host.setBackground(root.backgroundColor)

    Accessible.role: Accessible.Pane
    Accessible.name: "录制历史"

    Label {
        objectName: "webViewFailure"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        visible: root.host.failureMessage !== ""
        text: root.host.failureMessage
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: SystemSettingsPalette.secondaryText
    }

    Component.onCompleted: {
        root.host.setBackground(root.backgroundColor)
        root.host.attach(root)
    }
}
