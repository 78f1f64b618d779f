import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "FocusChain.js" as FocusChain

// The modal sheet of one text-correction group, bound to a GroupEditorViewModel: name, prompt,
// the chosen applications (with the picker), the last error, "取消" and "保存". The model asks
// the sheet to close after a successful save. CreateGroupSheet and EditGroupSheet are its two
// looks: kitStyle draws the prompt editor and the rows in the settings kit's style. Tab leaves the
// prompt editor as it leaves a field.
Sheet {
    id: sheet

    required property QtObject viewModel
    property string title
    property bool kitStyle: true

    heading: title
    summary: viewModel.saveHint
    initialFocusItem: groupNameField
    preferredWidth: 500
    preferredHeight: 600
    padding: 24

    Connections {
        target: sheet.viewModel
        function onDismissRequested() {
            sheet.close()
        }
    }

    background: Rectangle {
        radius: 12
        color: SystemSettingsPalette.windowBackground
    }

    component PromptArea: ScrollView {
        id: area

        required property QtObject model
        // Its scroll bars take no focus: the bus need not list them (the focus scrolls the view).
        Component.onCompleted: [ScrollBar.vertical, ScrollBar.horizontal].forEach(bar => { if (bar) bar.Accessible.ignored = true })

        TextArea {
            id: promptEditor
            objectName: "promptEditor"
            Accessible.name: "提示词"
            background: null
            padding: 0
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 13
            color: SystemSettingsPalette.primaryText
            text: area.model.prompt
            onTextChanged: if (text !== area.model.prompt) area.model.prompt = text
            Keys.onTabPressed: FocusChain.leave(promptEditor, true)
            Keys.onBacktabPressed: FocusChain.leave(promptEditor, false)
        }
    }

    component SectionLabel: Text {
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.Medium
        color: SystemSettingsPalette.primaryText
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            spacing: 20

            RowLayout {
                Layout.fillWidth: true

                Text {
                    objectName: "sheetTitle"
                    text: sheet.title
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: SystemSettingsPalette.primaryText
                }
                Item {
                    Layout.fillWidth: true
                }
                AbstractButton {
                    objectName: "sheetCloseButton"
                    implicitWidth: 22
                    implicitHeight: 22
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "关闭"
                    contentItem: Symbol {
                        name: "xmark.circle.fill"
                        pixelSize: 15
                        color: sheet.kitStyle ? SystemSettingsPalette.secondaryText : SystemColors.gray
                    }
                    onClicked: sheet.close()
                    FocusRing { cornerRadius: 11 }
                }
            }

            ScrollView {
                id: scroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn
                // Its scroll bars take no focus: the bus need not list them (the focus scrolls the view).
                Component.onCompleted: [ScrollBar.vertical, ScrollBar.horizontal].forEach(bar => { if (bar) bar.Accessible.ignored = true })

                FocusScroller {
                    flickable: scroll.contentItem
                }

                ColumnLayout {
                    width: scroll.availableWidth - 12
                    spacing: 16

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        SectionLabel {
                            text: "分组名称"
                        }
                        TextField {
                            id: groupNameField
                            objectName: "groupNameField"
                            Layout.fillWidth: true
                            placeholderText: "请输入分组名称"
                            Accessible.name: "分组名称"
                            text: sheet.viewModel.groupName
                            onTextEdited: sheet.viewModel.groupName = text
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        SectionLabel {
                            text: "提示词"
                        }
                        Loader {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 120
                            sourceComponent: sheet.kitStyle ? kitPromptEditor : plainPromptEditor
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        SectionLabel {
                            text: "添加应用"
                        }
                        AbstractButton {
                            id: pickerButton
                            objectName: "chooseAppsButton"
                            Layout.fillWidth: true
                            padding: 10
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: "选择应用"
                            contentItem: RowLayout {
                                spacing: 6
                                Symbol {
                                    name: "plus.circle.fill"
                                    color: SystemSettingsPalette.accent
                                }
                                Text {
                                    text: "选择应用"
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: SystemSettingsPalette.accent
                                }
                                Item {
                                    Layout.fillWidth: true
                                }
                            }
                            background: Rectangle {
                                radius: 8
                                color: sheet.kitStyle ? SystemSettingsPalette.faded(SystemSettingsPalette.accentFill, 0.16)
                                                      : SystemSettingsPalette.faded(SystemColors.blue, 0.1)
                                antialiasing: true

                                HairlineOutline {
                                    visible: !sheet.kitStyle
                                    cornerRadius: 8
                                    lineWidth: 1
                                    lineColor: SystemSettingsPalette.faded(SystemColors.blue, 0.3)
                                    clippedToShape: true
                                }
                            }
                            onClicked: sheet.viewModel.openAppPicker()
                            FocusRing { cornerRadius: 8 }
                        }
                        ColumnLayout {
                            objectName: "chosenApps"
                            Layout.fillWidth: true
                            visible: sheet.viewModel.apps.length > 0
                            spacing: 8

                            Repeater {
                                model: sheet.viewModel.apps
                                delegate: Rectangle {
                                    id: appRow
                                    required property var modelData
                                    objectName: "chosenAppRow"
                                    Layout.fillWidth: true
                                    implicitHeight: appLine.implicitHeight + 16
                                    radius: 6
                                    color: sheet.kitStyle ? SystemSettingsPalette.cardBackground
                                                          : SystemSettingsPalette.faded(SystemColors.gray, 0.1)

                                    RowLayout {
                                        id: appLine
                                        x: 8
                                        width: parent.width - 16
                                        anchors.verticalCenter: parent.verticalCenter

                                        Symbol {
                                            name: "app.fill"
                                            color: SystemColors.blue
                                        }
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 2
                                            Text {
                                                objectName: "chosenAppName"
                                                Layout.fillWidth: true
                                                text: appRow.modelData.appName
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                font.pixelSize: 13
                                                color: SystemSettingsPalette.primaryText
                                            }
                                            Text {
                                                objectName: "chosenAppId"
                                                Layout.fillWidth: true
                                                text: appRow.modelData.appID
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                font.pixelSize: 11
                                                color: SystemColors.gray
                                            }
                                        }
                                        AbstractButton {
                                            objectName: "removeAppButton"
                                            implicitWidth: 20
                                            implicitHeight: 20
                                            focusPolicy: Qt.StrongFocus
                                            Accessible.name: "删除「" + appRow.modelData.appName + "」"
                                            contentItem: Symbol {
                                                name: "trash"
                                                color: SystemColors.red
                                            }
                                            onClicked: sheet.viewModel.removeApp(appRow.modelData.appID)
                                            FocusRing { cornerRadius: 10 }
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "sheetError"
                        Layout.fillWidth: true
                        visible: sheet.viewModel.errorMessage.length > 0
                        text: sheet.viewModel.errorMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: SystemColors.red
                    }
                }
            }

            // What "保存" still waits for, while it is off.
            Text {
                objectName: "saveHint"
                Layout.alignment: Qt.AlignHCenter
                visible: text.length > 0
                text: sheet.viewModel.saveHint
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: SystemSettingsPalette.secondaryText
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12

                Button {
                    objectName: "cancelButton"
                    text: "取消"
                    onClicked: sheet.close()
                }
                ProminentButton {
                    objectName: "saveButton"
                    text: "保存"
                    enabled: sheet.viewModel.canSave
                    Accessible.description: sheet.viewModel.saveHint
                    onClicked: sheet.viewModel.save()
                }
            }
        }

        // The picker of this opening, a sheet over the sheet.
        ModelSheetLoader {
            sheetSource: "AppPickerSheet.qml"
            model: sheet.viewModel.appPicker
            onSheetClosed: sheet.viewModel.closeAppPicker()
        }
    }

    Component {
        id: kitPromptEditor

        SystemSettingsPromptEditorFrame {
            contentItem: PromptArea {
                model: sheet.viewModel
            }
        }
    }

    Component {
        id: plainPromptEditor

        Rectangle {
            radius: 4
            color: SystemSettingsPalette.cardBackground

            HairlineOutline {
                cornerRadius: 4
                lineWidth: 1
                lineColor: SystemSettingsPalette.faded(SystemColors.gray, 0.3)
                clippedToShape: true
            }
            PromptArea {
                anchors.fill: parent
                anchors.margins: 4
                model: sheet.viewModel
            }
        }
    }
}
