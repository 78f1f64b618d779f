import QtQuick
import QtQuick.Layouts

// The keyboard card: the main keyboard device, the list's refresh and the chosen device's details.
SettingsCard {
    id: card

    required property QtObject devices
    readonly property QtObject hues: SystemSettingsPalette.darkHues

    objectName: "keyboardCard"
    title: "键盘设备设置"
    icon: "keyboard.fill"

    RowLayout {
        Layout.fillWidth: true
        SettingsRowText { text: "主键盘设备" }
        Item { Layout.fillWidth: true }
        SettingsMenu {
            objectName: "keyboardMenu"
            Accessible.name: "主键盘设备"
            textRole: "name"
            valueRole: "id"
            model: card.devices.keyboards
            value: card.devices.selectedKeyboardID
            delegate: DeviceMenuEntry {}
            onChosen: value => card.devices.chooseKeyboard(value)
        }
    }
    SettingsDivider {}
    RowLayout {
        Layout.fillWidth: true
        SettingsRowText { text: "刷新设备列表"; font.pixelSize: 14 }
        Item { Layout.fillWidth: true }
        DeviceRefreshButton {
            objectName: "keyboardRefreshButton"
            Accessible.name: "刷新设备列表"
            outlined: true
            leftPadding: 14; rightPadding: 14; topPadding: 8; bottomPadding: 8
            onClicked: card.devices.refreshKeyboards()
        }
    }
    SettingsDivider { visible: keyboardDetail.visible }
    Rectangle {
        id: keyboardDetail
        objectName: "keyboardDetail"
        readonly property var device: card.devices.selectedKeyboard
        visible: device.name !== undefined
        Layout.fillWidth: true
        implicitHeight: keyboardColumn.implicitHeight + 24
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.04)
        ColumnLayout {
            id: keyboardColumn
            anchors.fill: parent
            anchors.topMargin: 12; anchors.bottomMargin: 12
            anchors.leftMargin: 16; anchors.rightMargin: 16
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "keyboardSelectedText"
                    text: "当前选中: " + (keyboardDetail.device.name ?? "")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                Item { Layout.fillWidth: true }
                ConnectionDot { objectName: "keyboardDot"; active: keyboardDetail.device.isActive === true }
            }
            Text {
                objectName: "keyboardDeviceId"
                visible: keyboardDetail.device.isBuiltIn === false
                text: "设备ID: " + (keyboardDetail.device.deviceId ?? "")
                font.pixelSize: 10
                color: Qt.rgba(1, 1, 1, 0.6)
            }
            Text {
                objectName: "keyboardStatus"
                text: "状态: " + (keyboardDetail.device.isActive ? "已连接" : "未连接")
                font.pixelSize: 10
                color: keyboardDetail.device.isActive ? card.hues.green : card.hues.red
            }
        }
    }
}
