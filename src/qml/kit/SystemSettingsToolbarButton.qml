import QtQuick
import QtQuick.Controls

// A square icon button for a page's toolbar: the system symbol systemName on a rounded card-coloured
// face with a faint outline. The action is onClicked; Tab reaches it, and its ring shows then.
AbstractButton {
    id: button

    property string systemName

    property real side: 28
    property real cornerRadius: 8
    property real symbolPixelSize: 13
    property real outlineWidth: 0.5
    property real outlineOpacity: 0.5

    implicitWidth: side
    implicitHeight: side
    padding: 0
    hoverEnabled: false
    focusPolicy: Qt.StrongFocus

    contentItem: Symbol {
        name: button.systemName
        pixelSize: button.symbolPixelSize
        color: SystemSettingsPalette.primaryText
    }

    background: Rectangle {
        radius: button.cornerRadius
        color: SystemSettingsPalette.cardBackground
        antialiasing: true

        HairlineOutline {
            cornerRadius: button.cornerRadius
            lineWidth: button.outlineWidth
            lineColor: SystemSettingsPalette.faded(SystemSettingsPalette.separator, button.outlineOpacity)
        }
    }

    FocusRing { cornerRadius: button.cornerRadius }
}
