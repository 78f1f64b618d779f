import QtQuick

// A "●" that is green for a connected device and red otherwise.
Text {
    property bool active
    text: "●"
    font.pixelSize: 10
    color: active ? SystemSettingsPalette.darkHues.green : SystemSettingsPalette.darkHues.red
}
