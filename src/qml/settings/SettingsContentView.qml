import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The settings page: a scrolling column of cards (version, general, engine, keyboard, audio
// input, permissions, files), always drawn dark whatever the palette's scheme. Every value and
// action is the view model's (SettingsContentViewModel); the page only lays them out, and tells
// it when it comes on screen and leaves.
//
// The onboarding sheet shows the component at onboardingSource (the main window's onboarding
// flow) with its initialStep set; the sheet closes on Escape, or when the flow emits finished().
Control {
    id: page

    required property QtObject viewModel
    property url onboardingSource

    readonly property QtObject version: viewModel.version
    readonly property QtObject general: viewModel.general
    readonly property QtObject engine: viewModel.engine
    readonly property QtObject models: viewModel.models
    readonly property QtObject devices: viewModel.devices
    readonly property QtObject permissions: viewModel.permissions
    readonly property QtObject hues: SystemSettingsPalette.darkHues

    palette: SystemSettingsPalette.darkControls
    padding: 0

    Component.onCompleted: viewModel.pageAppeared()
    Component.onDestruction: viewModel.pageDisappeared()

    background: Rectangle {
        color: Qt.rgba(0.11, 0.11, 0.12, 0.94) // the thin material, as a fixed fill
    }

    contentItem: ScrollView {
        id: scroll
        objectName: "settingsScroll"
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        // Its scroll bars take no focus: the bus need not list them (the focus scrolls the view).
        Component.onCompleted: [ScrollBar.vertical, ScrollBar.horizontal].forEach(bar => { if (bar) bar.Accessible.ignored = true })

        FocusScroller {
            flickable: scroll.contentItem
        }

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 28

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 60
                Layout.rightMargin: 60
                Layout.topMargin: 30
                Text {
                    objectName: "pageTitle"
                    text: "设置"
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: "white"
                }
                Item { Layout.fillWidth: true }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 40
                Layout.rightMargin: 40
                Layout.bottomMargin: 40
                spacing: 28

                VersionSettingsCard { version: page.version }

                SettingsCard {
                    objectName: "generalCard"
                    title: "基础设置"
                    icon: "gear"
                    paletteIcon: true
                    iconColors: [page.hues.blue, page.hues.purple]

                    RowLayout {
                        Layout.fillWidth: true
                        SettingsRowText { text: "开机启动" }
                        Item { Layout.fillWidth: true }
                        SettingsSwitch {
                            objectName: "launchAtLoginSwitch"
                            Accessible.name: "开机启动"
                            scale: 1
                            on: page.general.launchAtLogin
                            onFlipped: on => page.general.setLaunchAtLogin(on)
                        }
                    }
                    SettingsDivider {}
                    RowLayout {
                        Layout.fillWidth: true
                        SettingsRowText { text: "启用音效" }
                        Item { Layout.fillWidth: true }
                        SettingsCheckBox {
                            objectName: "soundCheckBox"
                            Accessible.name: "启用音效"
                            on: page.general.enableSoundEffects
                            onFlipped: on => page.general.setSoundEffects(on)
                        }
                    }
                    SettingsDivider {}
                    RowLayout {
                        Layout.fillWidth: true
                        SettingsRowTitle { title: "录音热键"; subtitle: "按下录音，松开识别" }
                        Item { Layout.fillWidth: true }
                        SettingsMenu {
                            objectName: "hotkeyMenu"
                            Accessible.name: "录音热键"
                            model: page.general.hotkeyOptions
                            value: page.general.selectedHotkey
                            onChosen: value => page.general.chooseGeneralHotkey(value)
                        }
                    }
                    SettingsDivider {}
                    RowLayout {
                        Layout.fillWidth: true
                        SettingsRowTitle { Layout.fillWidth: true; title: "鼠标中键触发"; subtitle: "开启后，键盘热键和鼠标滚轮按下都能触发短识别" }
                        SettingsSwitch {
                            objectName: "mouseMiddleSwitch"
                            Accessible.name: "鼠标中键触发"
                            on: page.general.enableMouseMiddleTrigger
                            onFlipped: on => page.general.setMouseMiddleTrigger(on)
                        }
                    }
                    SettingsDivider {}
                    RowLayout {
                        Layout.fillWidth: true
                        SettingsRowTitle { title: "AI 助手热键"; subtitle: "用于触发 AI 助手功能的热键组合" }
                        Item { Layout.fillWidth: true }
                        SettingsMenu {
                            objectName: "assistantHotkeyMenu"
                            Accessible.name: "AI 助手热键"
                            model: page.general.hotkeyOptions
                            value: page.general.selectedAssistantHotkey
                            onChosen: value => page.general.chooseAssistantHotkey(value)
                        }
                    }
                    SettingsDivider {}
                    RowLayout {
                        Layout.fillWidth: true
                        SettingsRowText { text: "悬浮窗位置" }
                        Item { Layout.fillWidth: true }
                        SettingsMenu {
                            objectName: "positionMenu"
                            Accessible.name: "悬浮窗位置"
                            minimumWidth: 80
                            model: page.general.positionOptions
                            value: page.general.floatingWindowPosition
                            onChosen: value => page.general.chooseOverlayPosition(value)
                        }
                    }
                    SettingsDivider {}
                    RowLayout {
                        Layout.fillWidth: true
                        SettingsRowTitle { title: "Claude Code 增强模式"; subtitle: "增强适配 Claude Code  AI 编程工具"; subtitleSize: 11; gap: 2 }
                        Item { Layout.fillWidth: true }
                        SettingsSwitch {
                            objectName: "claudeCodeSwitch"
                            Accessible.name: "Claude Code 增强模式"
                            on: page.general.enableClaudeCodeEnhancement
                            onFlipped: on => page.general.setClaudeCodeEnhancement(on)
                        }
                    }
                }

                SettingsCard {
                    objectName: "engineCard"
                    title: "识别引擎"
                    icon: "cpu"
                    paletteIcon: true
                    iconColors: [page.hues.blue, page.hues.cyan]

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        EngineTabButton {
                            objectName: "localTab"
                            title: "本地模型"
                            emoji: "💾"
                            featureLabel: "永久免费"
                            isSelected: page.engine.useLocalASR
                            ready: page.engine.localModelInstalled
                            onClicked: page.engine.selectLocalEngine()
                        }
                        EngineTabButton {
                            objectName: "cloudTab"
                            title: "云端模型"
                            emoji: "☁️"
                            featureLabel: "高级功能"
                            isSelected: !page.engine.useLocalASR
                            onClicked: page.engine.selectCloudEngine()
                        }
                    }
                    SettingsDivider {}
                    LocalEngineContent {
                        objectName: "localContent"
                        Layout.fillWidth: true
                        visible: page.engine.useLocalASR
                        models: page.models
                    }
                    CloudEngineContent {
                        objectName: "cloudContent"
                        Layout.fillWidth: true
                        visible: !page.engine.useLocalASR
                        engine: page.engine
                    }
                }

                KeyboardSettingsCard { devices: page.devices }

                AudioInputSettingsCard { devices: page.devices }

                PermissionSettingsCard { permissions: page.permissions }

                FolderSettingsCard { permissions: page.permissions }
            }
        }
    }

    Sheet {
        id: sheet
        objectName: "permissionSheet"
        heading: onboarding.item ? onboarding.item.heading : ""
        summary: onboarding.item ? onboarding.item.summary : ""
        preferredWidth: 700
        preferredHeight: 550
        padding: 0
        palette: SystemSettingsPalette.darkControls
        onClosed: page.permissions.permissionGuideClosed()
        background: Rectangle { objectName: "permissionSheet"; color: "#212124"; radius: 10 }
        contentItem: Loader {
            id: onboarding
            active: sheet.visible && page.onboardingSource.toString().length > 0
            source: page.onboardingSource
            onLoaded: {
                if ("initialStep" in item)
                    item.initialStep = page.permissions.permissionGuideStartStep
            }
        }
        Connections {
            target: onboarding.item
            ignoreUnknownSignals: true
            function onFinished() { sheet.close() }
        }
        Connections {
            target: page.permissions
            function onPermissionGuideChanged() {
                if (page.permissions.showPermissionGuide)
                    sheet.open()
            }
        }
    }

    MessageAlert {
        objectName: "downloadAlert"
        visible: page.models.alertVisible
        title: page.models.alertTitle
        message: page.models.alertText
        symbolName: page.models.alertIsWarning ? "exclamationmark.triangle.fill" : "info.circle.fill"
        symbolColor: page.models.alertIsWarning ? SystemSettingsPalette.systemOrange : SystemSettingsPalette.accent

        Button {
            objectName: "alertOkButton"
            text: "确定"
            onClicked: page.models.closeAlert()
        }
    }
}
