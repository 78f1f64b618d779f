pragma Singleton
import QtQuick

// The kit's shared colours, as the light and dark values of the system's semantic colours.
// Windows that are always dark (the main window, the onboarding) set forceDark; everything else
// follows the system palette. The values are fixed; only the scheme switches between them.
// A window that shows Qt Quick Controls also sets `palette: SystemSettingsPalette.controls`, so
// its switches, fields and menus follow the same scheme.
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
    readonly property color subtleFill: faded(dark ? "#19ffffff" : "#19000000", 0.08) // quaternary label
    readonly property color accent: systemBlue
    readonly property color accentFill: faded(accent, 0.18)
    // The system's named hues, as the overlay's status dots and the settings page use them; a
    // page that is always dark takes darkHues.
    readonly property color systemRed: dark ? darkHues.red : lightHues.red
    readonly property color systemOrange: dark ? darkHues.orange : lightHues.orange
    readonly property color systemYellow: dark ? darkHues.yellow : lightHues.yellow
    readonly property color systemGreen: dark ? darkHues.green : lightHues.green
    readonly property color systemCyan: dark ? darkHues.cyan : lightHues.cyan
    readonly property color systemBlue: dark ? darkHues.blue : lightHues.blue
    readonly property color systemPurple: dark ? darkHues.purple : lightHues.purple
    readonly property QtObject darkHues: QtObject {
        readonly property color red: "#ff453a"
        readonly property color orange: "#ff9f0a"
        readonly property color yellow: "#ffd60a"
        readonly property color green: "#30d158"
        readonly property color cyan: "#64d2ff"
        readonly property color blue: "#0a84ff"
        readonly property color purple: "#bf5af2"
    }
    readonly property QtObject lightHues: QtObject {
        readonly property color red: "#ff3b30"
        readonly property color orange: "#ff9500"
        readonly property color yellow: "#ffcc00"
        readonly property color green: "#34c759"
        readonly property color cyan: "#32ade6"
        readonly property color blue: "#007aff"
        readonly property color purple: "#af52de"
    }

    // The colour with its opacity multiplied, as the kit fades its outlines and fills.
    function faded(colour: color, opacity: real): color {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * opacity)
    }

    // In the light scheme the controls keep their own (system) palette.
    readonly property Palette controls: dark ? darkControls : systemControls

    readonly property Palette systemControls: Palette {}
    readonly property Palette darkControls: Palette {
        window: "#323232"
        windowText: "#dfdfdf"
        base: "#1e1e1e"
        alternateBase: "#262626"
        text: "#dfdfdf"
        placeholderText: "#80ffffff"
        button: "#4a4a4a"
        buttonText: "#dfdfdf"
        brightText: "#ffffff"
        highlight: palette.accent
        highlightedText: "#ffffff"
        light: "#6a6a6a"
        midlight: "#5a5a5a"
        mid: "#3c3c3c"
        dark: "#262626"
        shadow: "#000000"
        link: "#419cff"
        toolTipBase: "#3c3c3c"
        toolTipText: "#dfdfdf"
    }

    readonly property SystemPalette system: SystemPalette {
        colorGroup: SystemPalette.Active
    }
}
