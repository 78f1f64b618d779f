import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The file card: the recordings folder, copied by a click or opened.
SettingsCard {
    id: card

    required property QtObject permissions
    readonly property QtObject hues: SystemSettingsPalette.darkHues

    objectName: "folderCard"
    title: "文件管理"
    icon: "folder"
    contentSpacing: 12

    RowLayout {
        Layout.fillWidth: true
        Text { text: "录音文件目录:"; font.pixelSize: 13; color: Qt.rgba(1, 1, 1, 0.55) }
        Item { Layout.fillWidth: true }
    }
    RowLayout {
        Layout.fillWidth: true
        AbstractButton {
            objectName: "copyDirectoryButton"
            readonly property string helpText: card.permissions.directoryPathCopied ? "已复制到剪贴板" : "点击复制路径"
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            ToolTip.text: helpText
            ToolTip.visible: hovered
            Accessible.name: "复制路径"
            Accessible.description: card.permissions.directoryPath
            onClicked: card.permissions.copyDirectoryPath()
            contentItem: RowLayout {
                spacing: 6
                Text {
                    objectName: "directoryPathText"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: card.permissions.directoryPath
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.9)
                }
                Symbol {
                    objectName: "copySymbol"
                    name: card.permissions.directoryPathCopied ? "checkmark" : "doc.on.doc"
                    pixelSize: 12
                    color: card.permissions.directoryPathCopied ? card.hues.green : Qt.rgba(1, 1, 1, 0.55)
                }
            }
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            objectName: "openDirectoryButton"
            Accessible.name: "打开"
            leftPadding: 10; rightPadding: 10; topPadding: 3; bottomPadding: 3
            onClicked: card.permissions.openDirectory()
            contentItem: Text { text: "打开"; font.pixelSize: 11; color: "white" }
            background: Rectangle { radius: 5; color: card.hues.blue }
        }
    }
    Text {
        objectName: "copiedLine"
        visible: card.permissions.directoryPathCopied
        text: "已复制到剪贴板"
        font.pixelSize: 11
        color: card.hues.green
    }
}
