import QtQuick
import QtQuick.Controls
import "CheckedState.js" as CheckedState

// A check box that shows `on` and reports the user's change through flipped(), as SettingsSwitch.
CheckBox {
    id: control

    property bool on
    signal flipped(bool on)

    checked: on
    onCheckedChanged: CheckedState.follow(control, value => control.flipped(value))
}
