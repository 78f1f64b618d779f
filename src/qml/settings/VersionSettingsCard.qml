import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The version card: the current version, the update check and the banner of a newer version.
SettingsCard {
    id: card

    required property QtObject version
    readonly property QtObject hues: SystemSettingsPalette.darkHues

    objectName: "versionCard"
    title: "版本信息"
    icon: "info.circle"
    paletteIcon: true
    iconColors: [card.hues.orange, card.hues.yellow, card.hues.red]

    RowLayout {
        Layout.fillWidth: true
        SettingsRowText { objectName: "versionText"; text: "当前版本: " + card.version.currentVersion; font.pixelSize: 14 }
        Item { Layout.fillWidth: true }
        AbstractButton {
            objectName: "refreshButton"
            Accessible.name: "检查更新"
            enabled: !card.version.isCheckingUpdate
            leftPadding: 14; rightPadding: 14; topPadding: 9; bottomPadding: 9
            onClicked: card.version.checkForUpdates()
            contentItem: Item {
                implicitWidth: 14
                implicitHeight: 14
                BusyIndicator {
                    objectName: "checkingIndicator"
                    anchors.centerIn: parent
                    width: 16; height: 16
                    visible: card.version.isCheckingUpdate
                    running: visible
                }
                Symbol {
                    anchors.centerIn: parent
                    visible: !card.version.isCheckingUpdate
                    name: "arrow.clockwise"
                    pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.9)
                }
            }
            background: Rectangle { radius: 6; color: Qt.rgba(1, 1, 1, 0.08) }
        }
    }
    Rectangle {
        objectName: "updateBanner"
        visible: card.version.showsBanner
        Layout.fillWidth: true
        implicitHeight: bannerColumn.implicitHeight + 32
        radius: 10
        color: Qt.rgba(card.hues.orange.r, card.hues.orange.g, card.hues.orange.b, 0.12)
        ColumnLayout {
            id: bannerColumn
            anchors.fill: parent
            anchors.topMargin: 16; anchors.bottomMargin: 16
            anchors.leftMargin: 20; anchors.rightMargin: 20
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Symbol { name: "exclamationmark.circle.fill"; pixelSize: 13; color: card.hues.orange }
                Text {
                    objectName: "updateVersionText"
                    text: "发现新版本: " + card.version.updateVersion
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.9)
                }
                Item { Layout.fillWidth: true }
                AbstractButton {
                    objectName: "updateButton"
                    Accessible.name: "立即更新"
                    leftPadding: 14; rightPadding: 14; topPadding: 8; bottomPadding: 8
                    onClicked: card.version.openUpdatePage()
                    contentItem: RowLayout {
                        spacing: 4
                        Text { text: "立即更新"; font.pixelSize: 11; color: "white" }
                        Symbol { name: "arrow.up.circle.fill"; pixelSize: 11; color: "white" }
                    }
                    background: Rectangle {
                        radius: 6
                        color: Qt.rgba(card.hues.orange.r, card.hues.orange.g, card.hues.orange.b, 0.9)
                    }
                }
            }
            Text {
                objectName: "updateDescription"
                visible: card.version.updateDescription.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: 20
                text: card.version.updateDescription
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }
    }
}
