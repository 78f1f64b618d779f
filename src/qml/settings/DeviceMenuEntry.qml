import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A device menu's entry: the name and its marks.
ItemDelegate {
    id: entry
    required property var modelData
    required property int index
    width: ListView.view ? ListView.view.width : implicitWidth
    Accessible.name: modelData.name
    contentItem: RowLayout {
        spacing: 4
        Text { text: entry.modelData.name; textFormat: Text.PlainText; font.pixelSize: 12; color: entry.palette.text }
        Text { visible: entry.modelData.isActive; text: "●"; font.pixelSize: 11; color: SystemSettingsPalette.darkHues.green }
        Text { visible: entry.modelData.isBuiltIn; text: "(内置)"; font.pixelSize: 11; color: Qt.rgba(1, 1, 1, 0.55) }
        Text { visible: entry.modelData.isDefault === true; text: "(默认)"; font.pixelSize: 11; color: SystemSettingsPalette.darkHues.blue }
    }
}
