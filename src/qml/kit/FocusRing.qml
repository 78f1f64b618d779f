import QtQuick

// The ring around a control that the keyboard has reached (Tab, Shift+Tab), so the user sees
// where the focus is. Put it inside the control (or inside the part it should ring, naming the
// control); it follows the control's visualFocus, or its active focus for a plain item
// (`keyboardOnly: false`).
Rectangle {
    property Item control: parent
    property bool keyboardOnly: true
    property real cornerRadius: 6
    readonly property bool shown: control && (keyboardOnly ? control.visualFocus === true : control.activeFocus)

    anchors.fill: parent
    anchors.margins: -3
    visible: shown
    radius: cornerRadius + 3
    color: "transparent"
    border.width: 2
    border.color: SystemSettingsPalette.accent
    antialiasing: true
}
