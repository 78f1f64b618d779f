import QtQuick
import QtQuick.Layouts

// The permission card: the accessibility and microphone grants, each opening its guide, and the
// desktop services that are missing, each with what it changes.
SettingsCard {
    id: card

    required property QtObject permissions

    objectName: "permissionCard"
    title: "系统权限设置"
    icon: "shield.fill"

    RowLayout {
        Layout.fillWidth: true
        SettingsRowTitle { title: "辅助功能权限"; subtitle: "授权后需要重启"; titleSize: 13; subtitleSize: 10; gap: 2 }
        Item { Layout.fillWidth: true }
        PermissionGrantButton {
            objectName: "accessibilityButton"
            Accessible.name: "辅助功能权限"
            granted: card.permissions.accessibilityEnabled
            onClicked: card.permissions.openPermissionGuide("accessibility")
        }
    }
    SettingsDivider {}
    RowLayout {
        Layout.fillWidth: true
        SettingsRowText { text: "麦克风权限" }
        Item { Layout.fillWidth: true }
        PermissionGrantButton {
            objectName: "microphoneButton"
            Accessible.name: "麦克风权限"
            granted: card.permissions.microphoneEnabled
            onClicked: card.permissions.openPermissionGuide("microphone")
        }
    }
    SettingsDivider {}
    Repeater {
        model: card.permissions.missingServices
        delegate: SettingsRowTitle {
            required property var modelData
            required property int index
            objectName: "missingService" + index
            Layout.fillWidth: true
            title: modelData.title
            subtitle: modelData.consequence
            titleSize: 13
            subtitleSize: 10
            gap: 2
        }
    }
}
