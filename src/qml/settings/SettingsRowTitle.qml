import QtQuick
import QtQuick.Layouts

// A title above a smaller explanation.
ColumnLayout {
    id: rowTitle
    property string title
    property string subtitle
    property int titleSize: 14
    property int subtitleSize: 12
    property int gap: 4
    spacing: gap
    SettingsRowText { text: rowTitle.title; font.pixelSize: rowTitle.titleSize }
    Text {
        Layout.fillWidth: true
        text: rowTitle.subtitle
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: rowTitle.subtitleSize
        color: Qt.rgba(1, 1, 1, 0.6)
    }
}
