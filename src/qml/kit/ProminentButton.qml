import QtQuick
import QtQuick.Controls

// The bordered prominent button: white text on the accent colour, faded while disabled, with the
// focus ring outside it (Basic's own focus border is the accent colour too, unseen on the accent).
Button {
    // Basic draws a highlighted button in palette.dark.
    highlighted: true
    palette.dark: enabled ? SystemSettingsPalette.accent : SystemSettingsPalette.faded(SystemSettingsPalette.accent, 0.4)
    palette.brightText: "#ffffff"

    FocusRing {}
}
