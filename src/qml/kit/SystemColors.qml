pragma Singleton
import QtQuick

// The platform's plainly named standard colours, in the scheme the kit's palette follows.
QtObject {
    readonly property bool dark: SystemSettingsPalette.dark

    readonly property color blue: dark ? "#0a84ff" : "#007aff"
    readonly property color red: dark ? "#ff453a" : "#ff3b30"
    readonly property color green: dark ? "#30d158" : "#34c759"
    readonly property color gray: dark ? "#98989d" : "#8e8e93"
}
