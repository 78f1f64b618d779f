import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The real-time recognition test page: runs one live cloud session from the microphone and shows
// what comes back. All logic is in the view model (TencentRealtimeTestViewModel); the page only
// lays out its values and forwards start, stop, reset and the engine choice.
SystemSettingsPage {
    id: page

    required property QtObject viewModel

    // Title above a subtitle of at most two lines, as every row of the first two sections has.
    component RowLabel: ColumnLayout {
        id: label
        property string title
        property string subtitle
        property alias subtitleObjectName: subtitleText.objectName

        Layout.fillWidth: true
        spacing: 4

        Text {
            objectName: "rowTitle"
            Layout.fillWidth: true
            text: label.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            font.weight: Font.Medium
            color: SystemSettingsPalette.primaryText
        }
        Text {
            id: subtitleText
            objectName: "rowSubtitle"
            Layout.fillWidth: true
            text: label.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            color: SystemSettingsPalette.secondaryText
        }
    }

    // A caption above a read-only, unfocusable text box in the kit's editor frame.
    component TextBlock: ColumnLayout {
        id: block
        property string caption
        property string text
        property string placeholder
        property real minimumHeight
        property alias boxObjectName: box.objectName

        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 14
        spacing: 8

        Text {
            objectName: "blockCaption"
            text: block.caption
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: SystemSettingsPalette.primaryText
        }
        SystemSettingsPromptEditorFrame {
            Layout.fillWidth: true
            Layout.minimumHeight: block.minimumHeight
            contentItem: TextArea {
                id: box
                Accessible.name: block.caption
                background: null
                enabled: false
                readOnly: true
                padding: 0
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 13
                color: SystemSettingsPalette.primaryText
                text: block.text.length > 0 ? block.text : block.placeholder
            }
        }
    }

    component Note: SystemSettingsRow {
        id: noteRow
        property string note
        leading: Text {
            objectName: "note"
            Layout.fillWidth: true
            text: noteRow.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: SystemSettingsPalette.primaryText
        }
    }

    title: "实时识别测试"
    subtitle: "直接走麦克风实时录制，把音频分片持续发到腾讯实时语音识别 V2，不经过热键和悬浮窗主流程。"
    toolbar: [
        BusyIndicator {
            objectName: "runningIndicator"
            visible: page.viewModel.isRunning
            running: visible
            // Basic draws the dots in palette.dark, which is the window colour in the dark scheme.
            palette.dark: SystemSettingsPalette.secondaryText
            implicitWidth: 28
            implicitHeight: 28
        },
        SystemSettingsToolbarButton {
            objectName: "resetButton"
            Accessible.name: "重置"
            visible: !page.viewModel.isRunning
            systemName: "arrow.clockwise"
            onClicked: page.viewModel.reset()
        }
    ]

    SystemSettingsSection {
        objectName: "engineSection"
        title: "腾讯实时识别 V2"
        subtitle: "凭证默认读取 config；点击开始后会实时打开麦克风并持续上传音频分片。"

        SystemSettingsRow {
            showDivider: true
            leading: RowLabel { title: "凭证来源"; subtitle: "当前读取项目内 Config 配置" }
            trailing: Text {
                objectName: "credentialSummary"
                text: page.viewModel.credentialSummary
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.family: "monospace"
                color: SystemSettingsPalette.secondaryText
            }
        }
        SystemSettingsRow {
            showDivider: true
            leading: RowLabel { title: "引擎类型"; subtitle: "先测试标准版，再按需测试说话人分离版" }
            trailing: ComboBox {
                id: enginePicker
                objectName: "enginePicker"
                contentItem: ComboBoxText { box: enginePicker }
                Accessible.name: "引擎类型"
                Layout.preferredWidth: 220
                model: page.viewModel.availableEngines
                currentIndex: Math.max(0, model.indexOf(page.viewModel.engineModelType))
                onActivated: index => page.viewModel.engineModelType = model[index]
            }
        }
        SystemSettingsRow {
            showDivider: true
            leading: RowLabel { title: "录音模式"; subtitle: "实时录制麦克风音频，并按 40ms 分片发送" }
            trailing: SystemSettingsValueBadge {
                objectName: "recordingModeBadge"
                title: "麦克风实时输入"
                tint: SystemSettingsPalette.accent
            }
        }
        SystemSettingsRow {
            showDivider: true
            leading: RowLabel {
                title: "执行测试"
                subtitle: "开始后会先连接 WebSocket，再启动实时录制；停止后发送结束消息并等待最终结果"
            }
            trailing: RowLayout {
                spacing: 10
                ProminentButton {
                    objectName: "startButton"
                    text: "开始识别"
                    enabled: !page.viewModel.isRunning
                    onClicked: page.viewModel.start()
                }
                Button {
                    objectName: "stopButton"
                    text: "停止识别"
                    enabled: page.viewModel.isRunning
                    onClicked: page.viewModel.stop()
                }
            }
        }
    }

    SystemSettingsSection {
        objectName: "resultSection"
        title: "测试结果"
        subtitle: "这里展示本次实时识别的状态、耗时和最终文本。"

        SystemSettingsRow {
            showDivider: true
            leading: RowLabel {
                title: "当前状态"
                subtitle: page.viewModel.statusText
                subtitleObjectName: "statusText"
            }
            trailing: SystemSettingsValueBadge {
                objectName: "runningBadge"
                title: page.viewModel.isRunning ? "运行中" : "空闲"
                tint: page.viewModel.isRunning ? SystemSettingsPalette.accent : SystemSettingsPalette.secondaryText
            }
        }
        SystemSettingsRow {
            showDivider: true
            leading: RowLabel {
                title: "会话信息"
                subtitle: "voiceId: " + (page.viewModel.voiceId.length > 0 ? page.viewModel.voiceId : "--")
                subtitleObjectName: "voiceIdText"
            }
            trailing: Text {
                objectName: "elapsedText"
                text: "耗时 " + page.viewModel.elapsedText
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.Medium
                color: SystemSettingsPalette.secondaryText
            }
        }
        SystemSettingsRow {
            showDivider: true
            leading: RowLabel {
                title: "稳定句子数"
                subtitle: String(page.viewModel.stableSentenceCount)
                subtitleObjectName: "stableSentenceCountText"
            }
        }
        TextBlock {
            caption: "实时文本"
            text: page.viewModel.partialText
            placeholder: "实时文本会显示在这里"
            minimumHeight: 110
            boxObjectName: "partialTextBox"
        }
        TextBlock {
            caption: "最终文本"
            text: page.viewModel.finalText
            placeholder: "识别结果会显示在这里"
            minimumHeight: 140
            boxObjectName: "finalTextBox"
            Layout.bottomMargin: 14
        }
        ColumnLayout {
            objectName: "errorBlock"
            visible: page.viewModel.errorText.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 14
            spacing: 8

            Text {
                objectName: "blockCaption"
                text: "错误信息"
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: SystemColors.red
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: errorText.implicitHeight + 24
                radius: 10
                color: SystemSettingsPalette.faded(SystemColors.red, 0.08)

                Text {
                    id: errorText
                    objectName: "errorText"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: page.viewModel.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: SystemSettingsPalette.primaryText
                }
            }
        }
    }

    SystemSettingsSection {
        objectName: "notesSection"
        title: "使用说明"
        subtitle: "首版先让链路跑通，别把测试入口做复杂。"

        Note { note: "1. 点击开始后会先校验凭证和麦克风权限，再开始实时录制。" }
        Note { showDivider: true; note: "2. 当前页面不会改动主录音流程，也不会向输入框注入文本。" }
        Note { showDivider: true; note: "3. 如果要测说话人分离，把引擎切到 16k_zh_en_speaker_2.0。" }
        Note { showDivider: true; note: "4. 如果停止后长时间没出结果，优先看错误信息和 voiceId。" }
        Note { showDivider: true; note: "5. 这是测试页，先追求链路稳定，不追求和正式 UI 完全一致。" }
    }
}
