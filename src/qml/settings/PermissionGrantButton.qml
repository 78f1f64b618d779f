import QtQuick
import QtQuick.Controls

// The permission button: "已授权" in green once granted, else "去授权".
AbstractButton {
    id: grant
    property bool granted
    Accessible.description: contentItem.text
    contentItem: Text {
        objectName: grant.objectName + "Text"
        text: grant.granted ? "已授权" : "去授权"
        font.pixelSize: 13
        color: grant.granted ? SystemSettingsPalette.darkHues.green : Qt.rgba(1, 1, 1, 0.9)
    }
    leftPadding: 14; rightPadding: 14; topPadding: 8; bottomPadding: 8
    background: Rectangle {
        radius: 8
        color: grant.granted ? Qt.rgba(SystemSettingsPalette.darkHues.green.r, SystemSettingsPalette.darkHues.green.g, SystemSettingsPalette.darkHues.green.b, 0.2) : Qt.rgba(1, 1, 1, 0.1)
        border.color: grant.granted ? Qt.rgba(SystemSettingsPalette.darkHues.green.r, SystemSettingsPalette.darkHues.green.g, SystemSettingsPalette.darkHues.green.b, 0.3) : Qt.rgba(1, 1, 1, 0.2)
        border.width: 0.5
    }
}
