pragma Singleton
import QtQuick

// The kit's ten shared colours, as the light and dark values of the system's semantic colours.
// Windows that are always dark (the main window, the onboarding) set forceDark; everything else
// follows the system palette. The values are fixed; only the scheme switches between them.
QtObject {
    id: palette

    property bool forceDark: false
    readonly property bool dark: forceDark || system.window.hslLightness < 0.5

    readonly property color windowBackground: dark ? "#323232" : "#ececec"
    readonly property color sidebarBackground: dark ? "#1e1e1e" : "#ffffff"
    readonly property color cardBackground: dark ? "#1e1e1e" : "#ffffff"
    readonly property color primaryText: dark ? "#d9ffffff" : "#d9000000"
    readonly property color secondaryText: dark ? "#8cffffff" : "#80000000"
    readonly property color tertiaryText: dark ? "#40ffffff" : "#42000000"
    readonly property color separator: dark ? "#19ffffff" : "#19000000"
    readonly property color subtleFill: faded(quaternaryLabel, 0.08)
    readonly property color accent: dark ? "#0a84ff" : "#007aff"
    readonly property color accentFill: faded(accent, 0.18)

    readonly property color quaternaryLabel: dark ? "#19ffffff" : "#19000000"

    // The colour with its opacity multiplied, as the kit fades its outlines and fills.
    function faded(colour: color, opacity: real): color {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * opacity)
    }

    readonly property SystemPalette system: SystemPalette {
        colorGroup: SystemPalette.Active
    }
}
