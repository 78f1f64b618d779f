import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlin.Ui
import "qrc:/qt/qml/Vorlin/Ui/Symbols.js" as Symbols

// Every piece of the kit once, and every symbol, for the gallery test and for people to look at.
SystemSettingsPage {
    id: gallery

    property int refreshCount: 0

    function setDark(dark: bool): void {
        SystemSettingsPalette.forceDark = dark
    }

    palette: SystemSettingsPalette.controls

    title: "组件一览"
    subtitle: "设置页组件、调色板与符号图标，中文与 English 混排。"
    toolbar: [
        SystemSettingsToolbarButton {
            objectName: "refreshButton"
            systemName: "arrow.clockwise"
            onClicked: gallery.refreshCount += 1
        },
        SystemSettingsToolbarButton {
            systemName: "trash"
        }
    ]

    SystemSettingsSection {
        objectName: "rowsSection"
        title: "行"
        subtitle: "前后两部分，中间弹性留白"

        SystemSettingsRow {
            showDivider: true
            leading: ColumnLayout {
                spacing: 4
                Text {
                    text: "凭证来源"
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: SystemSettingsPalette.primaryText
                }
                Text {
                    text: "当前读取项目内 Config 配置"
                    font.pixelSize: 12
                    color: SystemSettingsPalette.secondaryText
                }
            }
            trailing: SystemSettingsValueBadge {
                objectName: "blueBadge"
                title: "麦克风实时输入"
                tint: SystemSettingsPalette.accent
            }
        }
        SystemSettingsRow {
            showDivider: true
            leading: Text {
                text: "红色徽标"
                font.pixelSize: 13
                color: SystemSettingsPalette.primaryText
            }
            trailing: SystemSettingsValueBadge {
                objectName: "redBadge"
                title: "识别失败"
                tint: "red"
            }
        }
        SystemSettingsRow {
            showDivider: false
            leading: Text {
                text: "强调色与淡填充"
                font.pixelSize: 13
                color: SystemSettingsPalette.tertiaryText
            }
            trailing: Rectangle {
                objectName: "hexSwatch"
                implicitWidth: 60
                implicitHeight: 20
                radius: 4
                color: UiColors.fromHex("7ED321")
                border.color: SystemSettingsPalette.accent
                border.width: 1
            }
        }
    }

    SystemSettingsSection {
        title: "文本框"

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            SystemSettingsPromptEditorFrame {
                Layout.fillWidth: true
                Layout.minimumHeight: 110
                contentItem: TextArea {
                    background: null
                    enabled: false
                    wrapMode: TextEdit.Wrap
                    text: "实时文本会显示在这里"
                    color: SystemSettingsPalette.primaryText
                }
            }
            SystemSettingsPromptEditorFrame {
                Layout.fillWidth: true
                contentItem: TextField {
                    background: null
                    placeholderText: "输入热词"
                    color: SystemSettingsPalette.primaryText
                }
            }
        }
    }

    SystemSettingsSection {
        title: "符号"
        subtitle: Symbols.names.length + " 个"

        Flow {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 14

            Repeater {
                model: Symbols.names
                Symbol {
                    objectName: "gallerySymbol"
                    name: modelData
                    pixelSize: 17
                }
            }
        }
    }

    SystemSettingsSection {
        title: "短卡片"
        Text {
            Layout.margins: 16
            text: "只有一行"
            font.pixelSize: 13
            color: SystemSettingsPalette.primaryText
        }
    }
}
