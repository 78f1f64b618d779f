import QtQuick
import QtQuick.Controls
import "CheckedState.js" as CheckedState

// A switch that shows `on` and reports the user's flip through flipped(); what it shows next is
// the view model's answer (a refused change flips back).
Switch {
    id: control

    property bool on
    signal flipped(bool on)

    checked: on
    scale: 0.9
    onCheckedChanged: CheckedState.follow(control, value => control.flipped(value))
}
