import QtQuick
import QtQuick.Controls

// The kit's frame for text inputs: the field inset on a faint rounded fill with a hairline outline,
// the accent's while the field has the focus.
// Give it the field as contentItem, with the field's own background removed:
//
//     SystemSettingsPromptEditorFrame {
//         contentItem: TextArea { background: null; text: ... }
//     }
Control {
    id: frame

    property real cornerRadius: 10
    property real outlineWidth: 0.5
    property real outlineOpacity: 0.45
    readonly property bool fieldFocused: contentItem !== null && contentItem.activeFocus

    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10

    background: Rectangle {
        objectName: "editorFill"
        radius: frame.cornerRadius
        color: SystemSettingsPalette.subtleFill
        antialiasing: true

        HairlineOutline {
            cornerRadius: frame.cornerRadius
            lineWidth: frame.fieldFocused ? 2 : frame.outlineWidth
            lineColor: frame.fieldFocused ? SystemSettingsPalette.accent
                                          : SystemSettingsPalette.faded(SystemSettingsPalette.separator, frame.outlineOpacity)
        }
    }
}
