import QtQuick
import QtQuick.Layouts

// A titled section whose children sit on a rounded card with a hairline outline, stacked without
// spacing. The card is as wide as its content: rows stretch it to the column, a short text keeps
// it narrow at the leading edge. Place it in a SystemSettingsPage (or any ColumnLayout).
Item {
    id: section

    property string title
    property string subtitle
    default property alias content: card.data

    property real spacing: 12
    property real headerSpacing: 4
    property real titlePixelSize: 17
    property real subtitlePixelSize: 12
    property real cornerRadius: 12
    property real outlineWidth: 0.5
    property real outlineOpacity: 0.45

    Layout.fillWidth: true
    implicitWidth: stack.implicitWidth
    implicitHeight: stack.implicitHeight

    Rectangle {
        objectName: "sectionCard"
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        radius: section.cornerRadius
        color: SystemSettingsPalette.cardBackground
        antialiasing: true
    }

    ColumnLayout {
        id: stack
        width: section.width
        spacing: section.spacing

        ColumnLayout {
            objectName: "sectionHeader"
            spacing: section.headerSpacing

            Text {
                objectName: "sectionTitle"
                Layout.fillWidth: true
                text: section.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: section.titlePixelSize
                font.weight: Font.DemiBold
                color: SystemSettingsPalette.primaryText
            }
            Text {
                objectName: "sectionSubtitle"
                Layout.fillWidth: true
                visible: section.subtitle.length > 0
                text: section.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: section.subtitlePixelSize
                color: SystemSettingsPalette.secondaryText
            }
        }

        ColumnLayout {
            id: card
            objectName: "sectionContent"
            Layout.fillWidth: true
            spacing: 0
        }
    }

    Item {
        x: card.x
        y: card.y
        width: card.width
        height: card.height

        HairlineOutline {
            cornerRadius: section.cornerRadius
            lineWidth: section.outlineWidth
            lineColor: SystemSettingsPalette.faded(SystemSettingsPalette.separator, section.outlineOpacity)
        }
    }
}
