import QtQuick
import QtQuick.Layouts

// The audio input card: the input device, the list's refresh and the chosen device's details.
SettingsCard {
    id: card

    required property QtObject devices
    readonly property QtObject hues: SystemSettingsPalette.darkHues

    objectName: "audioCard"
    title: "音频输入设备设置"
    icon: "mic.fill"

    RowLayout {
        Layout.fillWidth: true
        SettingsRowText { text: "音频输入设备" }
        Item { Layout.fillWidth: true }
        SettingsMenu {
            objectName: "audioMenu"
            Accessible.name: "音频输入设备"
            implicitWidth: 200
            textRole: "name"
            valueRole: "id"
            model: card.devices.audioDevices
            value: card.devices.selectedAudioDeviceID
            delegate: DeviceMenuEntry {}
            onChosen: value => card.devices.chooseAudioDevice(value)
        }
    }
    SettingsDivider {}
    RowLayout {
        Layout.fillWidth: true
        SettingsRowText { text: "刷新设备列表"; font.pixelSize: 14 }
        Item { Layout.fillWidth: true }
        DeviceRefreshButton {
            objectName: "audioRefreshButton"
            Accessible.name: "刷新设备列表"
            leftPadding: 12; rightPadding: 12; topPadding: 6; bottomPadding: 6
            onClicked: card.devices.refreshAudioDevices()
        }
    }
    SettingsDivider { visible: audioDetail.visible }
    Rectangle {
        id: audioDetail
        objectName: "audioDetail"
        readonly property var device: card.devices.selectedAudioDevice
        visible: device.name !== undefined
        Layout.fillWidth: true
        implicitHeight: audioColumn.implicitHeight + 16
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.05)
        ColumnLayout {
            id: audioColumn
            anchors.fill: parent
            anchors.topMargin: 8; anchors.bottomMargin: 8
            anchors.leftMargin: 12; anchors.rightMargin: 12
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "audioSelectedText"
                    text: "当前选中: " + (audioDetail.device.name ?? "")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                Item { Layout.fillWidth: true }
                ConnectionDot { objectName: "audioDot"; active: audioDetail.device.isActive === true }
            }
            Text {
                objectName: "audioDeviceId"
                text: "设备ID: " + (audioDetail.device.deviceId ?? "")
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: Qt.rgba(1, 1, 1, 0.6)
            }
            Text {
                objectName: "audioStatus"
                text: "状态: " + (audioDetail.device.isActive ? "已连接" : "未连接")
                font.pixelSize: 10
                color: audioDetail.device.isActive ? card.hues.green : card.hues.red
            }
        }
    }
}
