import QtQuick
import QtQuick.Controls
import "CheckedState.js" as CheckedState

// A switch that shows `on` and reports the user's flip through flipped(); what it shows next is
// the view model's answer (a refused change flips back). On, its track is the accent colour; off,
// a neutral grey at least 3:1 from it, so the two states never read alike; the ring shows where
// Tab has put the focus.
Switch {
    id: toggle

    property bool on
    signal flipped(bool on)

    readonly property bool darkScheme: palette.window.hslLightness < 0.5
    readonly property color onColour: darkScheme ? SystemSettingsPalette.darkHues.blue : SystemSettingsPalette.lightHues.blue
    readonly property color offColour: darkScheme ? "#39393d" : "#e9e9eb"

    checked: on
    scale: 0.9
    onCheckedChanged: CheckedState.follow(toggle, value => toggle.flipped(value))

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 40
        implicitHeight: 22
        x: toggle.leftPadding + (toggle.availableWidth - width) / 2
        y: toggle.topPadding + (toggle.availableHeight - height) / 2
        radius: height / 2
        color: toggle.checked ? toggle.onColour : toggle.offColour
        border.width: 1
        border.color: toggle.checked ? toggle.onColour : Qt.rgba(0.5, 0.5, 0.5, 0.6)
        opacity: toggle.enabled ? 1 : 0.5
        antialiasing: true
        Behavior on color {
            ColorAnimation { duration: 120 }
        }

        Rectangle {
            objectName: "switchKnob"
            width: parent.height - 4
            height: width
            radius: width / 2
            x: 2 + toggle.visualPosition * (parent.width - width - 4)
            y: 2
            color: toggle.down ? "#e6e6e6" : "#ffffff"
            antialiasing: true
        }
        FocusRing {
            control: toggle
            cornerRadius: parent.height / 2
        }
    }
}
