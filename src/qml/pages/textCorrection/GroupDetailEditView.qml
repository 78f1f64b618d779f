import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One group of the text-correction page, looked up by id in the model's list on every change of
// it: after a reload it shows the reloaded group, and a group no longer listed shows "分组不存在"
// and asks to be dismissed. Editing opens the model's editing sheet; deletion asks first, then
// dismisses at once, before the server answers.
Item {
    id: detail

    required property QtObject viewModel
    property string groupId
    signal dismissRequested()

    readonly property var group: viewModel.groups.find(g => g.id === groupId) ?? null

    onGroupChanged: if (group === null) Qt.callLater(detail.dismissRequested)
    Component.onCompleted: if (group === null) Qt.callLater(detail.dismissRequested)

    Text {
        objectName: "missingGroup"
        anchors.centerIn: parent
        visible: detail.group === null
        text: "分组不存在"
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: SystemSettingsPalette.secondaryText
    }

    SystemSettingsPage {
        objectName: "groupDetail"
        anchors.fill: parent
        visible: detail.group !== null
        title: detail.group ? detail.group.name : ""
        toolbar: SystemSettingsToolbarButton {
            objectName: "backButton"
            systemName: "chevron.left"
            Accessible.name: "返回"
            onClicked: detail.dismissRequested()
        }

        SystemSettingsSection {
            title: "基本信息"

            SystemSettingsRow {
                showDivider: true
                leading: Text {
                    text: "分组名称"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SystemSettingsPalette.primaryText
                }
                trailing: Text {
                    objectName: "detailName"
                    Layout.maximumWidth: 420
                    text: detail.group ? detail.group.name : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: SystemSettingsPalette.primaryText
                }
            }
            SystemSettingsRow {
                leading: Text {
                    text: "类型"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SystemSettingsPalette.primaryText
                }
                trailing: Text {
                    objectName: "detailType"
                    text: detail.group ? detail.group.typeLabel : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: detail.group && detail.group.isPreset ? SystemColors.blue : SystemColors.green
                }
            }
        }

        SystemSettingsSection {
            title: "应用列表"

            Text {
                objectName: "noApps"
                Layout.margins: 16
                visible: detail.group !== null && detail.group.apps.length === 0
                text: "暂无应用"
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: SystemSettingsPalette.secondaryText
            }
            Repeater {
                model: detail.group ? detail.group.apps : []
                delegate: SystemSettingsRow {
                    required property var modelData
                    required property int index
                    objectName: "detailAppRow"
                    showDivider: index < detail.group.apps.length - 1
                    leading: [
                        Symbol {
                            name: "app.fill"
                            color: SystemColors.blue
                        },
                        ColumnLayout {
                            spacing: 2
                            Text {
                                objectName: "detailAppName"
                                text: modelData.appName
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: SystemSettingsPalette.primaryText
                            }
                            Text {
                                objectName: "detailAppId"
                                text: modelData.appID
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: SystemSettingsPalette.secondaryText
                            }
                        }
                    ]
                }
            }
        }

        SystemSettingsSection {
            title: "提示词"

            TextEdit {
                objectName: "detailPrompt"
                Accessible.name: "提示词"
                Layout.fillWidth: true
                Layout.margins: 16
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: detail.group ? detail.group.prompt : ""
                font.pixelSize: 13
                color: SystemSettingsPalette.primaryText
                selectionColor: SystemSettingsPalette.accent
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Item {
                Layout.fillWidth: true
            }
            ProminentButton {
                objectName: "editGroupButton"
                text: "编辑分组"
                onClicked: detail.viewModel.openEditSheet(detail.groupId)
            }
            Button {
                objectName: "deleteGroupButton"
                text: "删除分组"
                palette.buttonText: SystemColors.red
                enabled: detail.group !== null && !detail.group.isPreset
                opacity: enabled ? 1 : 0.5
                onClicked: deleteAlert.open()
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }

    MessageAlert {
        id: deleteAlert
        title: "删除分组"
        message: "确定要删除分组 \"" + (detail.group ? detail.group.name : "") + "\" 吗？此操作无法撤销。"

        Button {
            objectName: "cancelDeleteButton"
            text: "取消"
            onClicked: deleteAlert.close()
        }
        Button {
            objectName: "confirmDeleteButton"
            text: "删除"
            palette.buttonText: SystemColors.red
            onClicked: {
                deleteAlert.close()
                detail.viewModel.deleteGroupWithId(detail.groupId)
                detail.dismissRequested()
            }
        }
    }
}
