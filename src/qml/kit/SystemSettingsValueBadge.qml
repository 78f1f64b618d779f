import QtQuick
import QtQuick.Controls

// A capsule badge: title in the tint colour on a faint fill of the same tint.
Control {
    id: badge

    property string title
    property color tint: SystemSettingsPalette.accent

    property real textPixelSize: 11
    property real fillOpacity: 0.12
    property real outlineOpacity: 0.24
    property real outlineWidth: 0.8

    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5

    contentItem: Text {
        objectName: "badgeTitle"
        text: badge.title
        textFormat: Text.PlainText
        font.pixelSize: badge.textPixelSize
        font.weight: Font.Medium
        color: badge.tint
    }

    background: Rectangle {
        objectName: "badgeFill"
        radius: height / 2
        color: SystemSettingsPalette.faded(badge.tint, badge.fillOpacity)
        antialiasing: true

        HairlineOutline {
            cornerRadius: parent.radius
            lineWidth: badge.outlineWidth
            lineColor: SystemSettingsPalette.faded(badge.tint, badge.outlineOpacity)
            clippedToShape: true
        }
    }
}
