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

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.12)
    }
    component RowText: Text {
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Qt.rgba(1, 1, 1, 0.9)
    }
    // A title above a smaller explanation.
    component RowTitle: ColumnLayout {
        id: rowTitle
        property string title
        property string subtitle
        property int titleSize: 14
        property int subtitleSize: 12
        property int gap: 4
        spacing: gap
        RowText { text: rowTitle.title; font.pixelSize: rowTitle.titleSize }
        Text {
            Layout.fillWidth: true
            text: rowTitle.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: rowTitle.subtitleSize
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }
    // The arrow button beside "刷新设备列表".
    component RefreshButton: AbstractButton {
        id: refresh
        property bool outlined
        contentItem: Symbol { name: "arrow.clockwise"; pixelSize: 12; color: Qt.rgba(1, 1, 1, 0.8) }
        background: Rectangle {
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.1)
            border.color: refresh.outlined ? Qt.rgba(1, 1, 1, 0.2) : "transparent"
            border.width: refresh.outlined ? 0.5 : 0
        }
    }
    // A "●" that is green for a connected device and red otherwise.
    component Dot: Text {
        property bool active
        text: "●"
        font.pixelSize: 10
        color: active ? page.hues.green : page.hues.red
    }
    // A device menu's entry: the name and its marks.
    component DeviceEntry: ItemDelegate {
        id: entry
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        Accessible.name: modelData.name
        contentItem: RowLayout {
            spacing: 4
            Text { text: entry.modelData.name; textFormat: Text.PlainText; font.pixelSize: 12; color: entry.palette.text }
            Text { visible: entry.modelData.isActive; text: "●"; font.pixelSize: 11; color: page.hues.green }
            Text { visible: entry.modelData.isBuiltIn; text: "(内置)"; font.pixelSize: 11; color: Qt.rgba(1, 1, 1, 0.55) }
            Text { visible: entry.modelData.isDefault === true; text: "(默认)"; font.pixelSize: 11; color: page.hues.blue }
        }
    }
    // The permission button: "已授权" in green once granted, else "去授权".
    component PermissionButton: AbstractButton {
        id: grant
        property bool granted
        Accessible.description: contentItem.text
        contentItem: Text {
            objectName: grant.objectName + "Text"
            text: grant.granted ? "已授权" : "去授权"
            font.pixelSize: 13
            color: grant.granted ? page.hues.green : Qt.rgba(1, 1, 1, 0.9)
        }
        leftPadding: 14; rightPadding: 14; topPadding: 8; bottomPadding: 8
        background: Rectangle {
            radius: 8
            color: grant.granted ? Qt.rgba(page.hues.green.r, page.hues.green.g, page.hues.green.b, 0.2) : Qt.rgba(1, 1, 1, 0.1)
            border.color: grant.granted ? Qt.rgba(page.hues.green.r, page.hues.green.g, page.hues.green.b, 0.3) : Qt.rgba(1, 1, 1, 0.2)
            border.width: 0.5
        }
    }

    background: Rectangle {
        color: Qt.rgba(0.11, 0.11, 0.12, 0.94) // the thin material, as a fixed fill
    }

    contentItem: ScrollView {
        id: scroll
        objectName: "settingsScroll"
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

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

                SettingsCard {
                    objectName: "versionCard"
                    title: "版本信息"
                    icon: "info.circle"
                    paletteIcon: true
                    iconColors: [page.hues.orange, page.hues.yellow, page.hues.red]

                    RowLayout {
                        Layout.fillWidth: true
                        RowText { objectName: "versionText"; text: "当前版本: " + page.version.currentVersion; font.pixelSize: 14 }
                        Item { Layout.fillWidth: true }
                        AbstractButton {
                            objectName: "refreshButton"
                            Accessible.name: "检查更新"
                            enabled: !page.version.isCheckingUpdate
                            leftPadding: 14; rightPadding: 14; topPadding: 9; bottomPadding: 9
                            onClicked: page.version.checkForUpdates()
                            contentItem: Item {
                                implicitWidth: 14
                                implicitHeight: 14
                                BusyIndicator {
                                    objectName: "checkingIndicator"
                                    anchors.centerIn: parent
                                    width: 16; height: 16
                                    visible: page.version.isCheckingUpdate
                                    running: visible
                                }
                                Symbol {
                                    anchors.centerIn: parent
                                    visible: !page.version.isCheckingUpdate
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
                        visible: page.version.showsBanner
                        Layout.fillWidth: true
                        implicitHeight: bannerColumn.implicitHeight + 32
                        radius: 10
                        color: Qt.rgba(page.hues.orange.r, page.hues.orange.g, page.hues.orange.b, 0.12)
                        ColumnLayout {
                            id: bannerColumn
                            anchors.fill: parent
                            anchors.topMargin: 16; anchors.bottomMargin: 16
                            anchors.leftMargin: 20; anchors.rightMargin: 20
                            spacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                Symbol { name: "exclamationmark.circle.fill"; pixelSize: 13; color: page.hues.orange }
                                Text {
                                    objectName: "updateVersionText"
                                    text: "发现新版本: " + page.version.updateVersion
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
                                    onClicked: page.version.openUpdatePage()
                                    contentItem: RowLayout {
                                        spacing: 4
                                        Text { text: "立即更新"; font.pixelSize: 11; color: "white" }
                                        Symbol { name: "arrow.up.circle.fill"; pixelSize: 11; color: "white" }
                                    }
                                    background: Rectangle {
                                        radius: 6
                                        color: Qt.rgba(page.hues.orange.r, page.hues.orange.g, page.hues.orange.b, 0.9)
                                    }
                                }
                            }
                            Text {
                                objectName: "updateDescription"
                                visible: page.version.updateDescription.length > 0
                                Layout.fillWidth: true
                                Layout.leftMargin: 20
                                text: page.version.updateDescription
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 11
                                color: Qt.rgba(1, 1, 1, 0.7)
                            }
                        }
                    }
                }

                SettingsCard {
                    objectName: "generalCard"
                    title: "基础设置"
                    icon: "gear"
                    paletteIcon: true
                    iconColors: [page.hues.blue, page.hues.purple]

                    RowLayout {
                        Layout.fillWidth: true
                        RowText { text: "开机启动" }
                        Item { Layout.fillWidth: true }
                        SettingsSwitch {
                            objectName: "launchAtLoginSwitch"
                            Accessible.name: "开机启动"
                            scale: 1
                            on: page.general.launchAtLogin
                            onFlipped: on => page.general.setLaunchAtLogin(on)
                        }
                    }
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowText { text: "启用音效" }
                        Item { Layout.fillWidth: true }
                        CheckBox {
                            id: soundBox
                            objectName: "soundCheckBox"
                            Accessible.name: "启用音效"
                            checked: page.general.enableSoundEffects
                            onToggled: {
                                page.general.setSoundEffects(checked)
                                checked = Qt.binding(() => page.general.enableSoundEffects)
                            }
                        }
                    }
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowTitle { title: "录音热键"; subtitle: "按下录音，松开识别" }
                        Item { Layout.fillWidth: true }
                        SettingsMenu {
                            objectName: "hotkeyMenu"
                            Accessible.name: "录音热键"
                            model: page.general.hotkeyOptions
                            value: page.general.selectedHotkey
                            onChosen: value => page.general.chooseGeneralHotkey(value)
                        }
                    }
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowTitle { Layout.fillWidth: true; title: "鼠标中键触发"; subtitle: "开启后，键盘热键和鼠标滚轮按下都能触发短识别" }
                        SettingsSwitch {
                            objectName: "mouseMiddleSwitch"
                            Accessible.name: "鼠标中键触发"
                            on: page.general.enableMouseMiddleTrigger
                            onFlipped: on => page.general.setMouseMiddleTrigger(on)
                        }
                    }
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowTitle { title: "AI 助手热键"; subtitle: "用于触发 AI 助手功能的热键组合" }
                        Item { Layout.fillWidth: true }
                        SettingsMenu {
                            objectName: "assistantHotkeyMenu"
                            Accessible.name: "AI 助手热键"
                            model: page.general.hotkeyOptions
                            value: page.general.selectedAssistantHotkey
                            onChosen: value => page.general.chooseAssistantHotkey(value)
                        }
                    }
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowText { text: "悬浮窗位置" }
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
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowTitle { title: "Claude Code 增强模式"; subtitle: "增强适配 Claude Code  AI 编程工具"; subtitleSize: 11; gap: 2 }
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
                    Divider {}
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

                SettingsCard {
                    objectName: "keyboardCard"
                    title: "键盘设备设置"
                    icon: "keyboard.fill"

                    RowLayout {
                        Layout.fillWidth: true
                        RowText { text: "主键盘设备" }
                        Item { Layout.fillWidth: true }
                        SettingsMenu {
                            objectName: "keyboardMenu"
                            Accessible.name: "主键盘设备"
                            textRole: "name"
                            valueRole: "id"
                            model: page.devices.keyboards
                            value: page.devices.selectedKeyboardID
                            delegate: DeviceEntry {}
                            onChosen: value => page.devices.chooseKeyboard(value)
                        }
                    }
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowText { text: "刷新设备列表"; font.pixelSize: 14 }
                        Item { Layout.fillWidth: true }
                        RefreshButton {
                            objectName: "keyboardRefreshButton"
                            Accessible.name: "刷新设备列表"
                            outlined: true
                            leftPadding: 14; rightPadding: 14; topPadding: 8; bottomPadding: 8
                            onClicked: page.devices.refreshKeyboards()
                        }
                    }
                    Divider { visible: keyboardDetail.visible }
                    Rectangle {
                        id: keyboardDetail
                        objectName: "keyboardDetail"
                        readonly property var device: page.devices.selectedKeyboard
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
                                Dot { objectName: "keyboardDot"; active: keyboardDetail.device.isActive === true }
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
                                color: keyboardDetail.device.isActive ? page.hues.green : page.hues.red
                            }
                        }
                    }
                }

                SettingsCard {
                    objectName: "audioCard"
                    title: "音频输入设备设置"
                    icon: "mic.fill"

                    RowLayout {
                        Layout.fillWidth: true
                        RowText { text: "音频输入设备" }
                        Item { Layout.fillWidth: true }
                        SettingsMenu {
                            objectName: "audioMenu"
                            Accessible.name: "音频输入设备"
                            implicitWidth: 200
                            textRole: "name"
                            valueRole: "id"
                            model: page.devices.audioDevices
                            value: page.devices.selectedAudioDeviceID
                            delegate: DeviceEntry {}
                            onChosen: value => page.devices.chooseAudioDevice(value)
                        }
                    }
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowText { text: "刷新设备列表"; font.pixelSize: 14 }
                        Item { Layout.fillWidth: true }
                        RefreshButton {
                            objectName: "audioRefreshButton"
                            Accessible.name: "刷新设备列表"
                            leftPadding: 12; rightPadding: 12; topPadding: 6; bottomPadding: 6
                            onClicked: page.devices.refreshAudioDevices()
                        }
                    }
                    Divider { visible: audioDetail.visible }
                    Rectangle {
                        id: audioDetail
                        objectName: "audioDetail"
                        readonly property var device: page.devices.selectedAudioDevice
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
                                Dot { objectName: "audioDot"; active: audioDetail.device.isActive === true }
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
                                color: audioDetail.device.isActive ? page.hues.green : page.hues.red
                            }
                        }
                    }
                }

                SettingsCard {
                    objectName: "permissionCard"
                    title: "系统权限设置"
                    icon: "shield.fill"

                    RowLayout {
                        Layout.fillWidth: true
                        RowTitle { title: "辅助功能权限"; subtitle: "授权后需要重启"; titleSize: 13; subtitleSize: 10; gap: 2 }
                        Item { Layout.fillWidth: true }
                        PermissionButton {
                            objectName: "accessibilityButton"
                            Accessible.name: "辅助功能权限"
                            granted: page.permissions.accessibilityEnabled
                            onClicked: page.permissions.openPermissionGuide("accessibility")
                        }
                    }
                    Divider {}
                    RowLayout {
                        Layout.fillWidth: true
                        RowText { text: "麦克风权限" }
                        Item { Layout.fillWidth: true }
                        PermissionButton {
                            objectName: "microphoneButton"
                            Accessible.name: "麦克风权限"
                            granted: page.permissions.microphoneEnabled
                            onClicked: page.permissions.openPermissionGuide("microphone")
                        }
                    }
                    Divider {}
                }

                SettingsCard {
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
                            readonly property string helpText: page.permissions.directoryPathCopied ? "已复制到剪贴板" : "点击复制路径"
                            implicitWidth: implicitContentWidth
                            implicitHeight: implicitContentHeight
                            Layout.fillWidth: true
                            Layout.maximumWidth: implicitWidth
                            ToolTip.text: helpText
                            ToolTip.visible: hovered
                            Accessible.name: "复制路径"
                            Accessible.description: page.permissions.directoryPath
                            onClicked: page.permissions.copyDirectoryPath()
                            contentItem: RowLayout {
                                spacing: 6
                                Text {
                                    objectName: "directoryPathText"
                                    Layout.fillWidth: true
                                    Layout.maximumWidth: implicitWidth
                                    text: page.permissions.directoryPath
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    font.family: "monospace"
                                    font.pixelSize: 12
                                    color: Qt.rgba(1, 1, 1, 0.9)
                                }
                                Symbol {
                                    objectName: "copySymbol"
                                    name: page.permissions.directoryPathCopied ? "checkmark" : "doc.on.doc"
                                    pixelSize: 12
                                    color: page.permissions.directoryPathCopied ? page.hues.green : Qt.rgba(1, 1, 1, 0.55)
                                }
                            }
                        }
                        Item { Layout.fillWidth: true }
                        AbstractButton {
                            objectName: "openDirectoryButton"
                            Accessible.name: "打开"
                            leftPadding: 10; rightPadding: 10; topPadding: 3; bottomPadding: 3
                            onClicked: page.permissions.openDirectory()
                            contentItem: Text { text: "打开"; font.pixelSize: 11; color: "white" }
                            background: Rectangle { radius: 5; color: page.hues.blue }
                        }
                    }
                    Text {
                        objectName: "copiedLine"
                        visible: page.permissions.directoryPathCopied
                        text: "已复制到剪贴板"
                        font.pixelSize: 11
                        color: page.hues.green
                    }
                }
            }
        }
    }

    Popup {
        id: sheet
        objectName: "permissionSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 700
        height: 550
        modal: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        palette: SystemSettingsPalette.darkControls
        onClosed: page.permissions.permissionGuideClosed()
        background: Rectangle { objectName: "permissionSheet"; color: Qt.rgba(0.13, 0.13, 0.14, 0.97); radius: 10 }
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
