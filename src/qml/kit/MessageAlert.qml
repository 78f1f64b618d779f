import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A modal alert over the whole window: title (after a symbol, when one is named), message (shown
// as plain text) and, at the bottom right, its buttons (the children). It closes only through a
// button; its first button has the focus when it opens.
Sheet {
    id: alert

    property string title
    property string message
    property string symbolName
    property color symbolColor: SystemSettingsPalette.accent
    default property alias buttons: buttonRow.data

    heading: title
    summary: message
    preferredWidth: 360
    preferredHeight: implicitHeight
    escapeCloses: false
    padding: 20

    background: Rectangle {
        radius: 12
        color: SystemSettingsPalette.cardBackground

        HairlineOutline {
            cornerRadius: 12
            lineColor: SystemSettingsPalette.separator
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            spacing: 10
            Symbol {
                visible: alert.symbolName.length > 0
                name: alert.symbolName
                pixelSize: 18
                color: alert.symbolColor
            }
            Text {
                objectName: "alertTitle"
                Layout.fillWidth: true
                text: alert.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: Font.Bold
                color: SystemSettingsPalette.primaryText
            }
        }
        Text {
            objectName: "alertMessage"
            Layout.fillWidth: true
            text: alert.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: SystemSettingsPalette.primaryText
        }
        RowLayout {
            id: buttonRow
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 4
            spacing: 8
        }
    }
}
