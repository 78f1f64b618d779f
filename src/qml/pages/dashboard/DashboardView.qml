import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "FocusChain.js" as FocusChain

// The dashboard: the engine in use, the milestone progress and a field to practise the hot keys
// in, under a toolbar with help, refresh and web-site buttons. All logic and texts that change are
// in the view model (DashboardViewModel); the page tells it when it comes on screen and leaves.
SystemSettingsPage {
    id: page

    required property QtObject viewModel

    readonly property color systemGreen: SystemSettingsPalette.dark ? "#30d158" : "#34c759"
    readonly property color systemOrange: SystemSettingsPalette.dark ? "#ff9f0a" : "#ff9500"
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    onOnScreenChanged: onScreen ? viewModel.setupView() : viewModel.removeObservers()
    Component.onCompleted: if (onScreen) viewModel.setupView()
    Component.onDestruction: if (viewModel) viewModel.removeObservers()

    // A bordered button of the small control size.
    component SmallButton: Button {
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        font.pixelSize: 12
        topPadding: 4
        bottomPadding: 4
        leftPadding: 10
        rightPadding: 10
    }

    // Title above a secondary line of at most two lines (a notice's: as many as it takes).
    component RowTexts: ColumnLayout {
        id: texts
        property string title
        property string subtitle
        property int subtitleLines: 2
        property alias titleObjectName: titleText.objectName
        property alias subtitleObjectName: subtitleText.objectName

        Layout.fillWidth: true
        spacing: 4

        Text {
            id: titleText
            Layout.fillWidth: true
            text: texts.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: SystemSettingsPalette.primaryText
        }
        Text {
            id: subtitleText
            Layout.fillWidth: true
            text: texts.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: texts.subtitleLines
            elide: Text.ElideRight
            font.pixelSize: 12
            color: SystemSettingsPalette.secondaryText
        }
    }

    // One hot key of the practice section in a capsule.
    component PracticeMetaPill: Rectangle {
        id: pill
        property string title
        property string value
        property color valueColor
        property alias valueObjectName: valueText.objectName

        implicitWidth: pillRow.implicitWidth + 20
        implicitHeight: pillRow.implicitHeight + 10
        radius: height / 2
        color: SystemSettingsPalette.cardBackground
        antialiasing: true

        HairlineOutline {
            cornerRadius: pill.radius
            lineColor: SystemSettingsPalette.separator
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.title
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SystemSettingsPalette.secondaryText
            }
            Text {
                id: valueText
                anchors.verticalCenter: parent.verticalCenter
                text: pill.value
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.Medium
                color: pill.valueColor
            }
        }
    }

    title: "仪表盘"
    subtitle: "查看账号状态、识别引擎和语音输入练习"
    toolbar: RowLayout {
        objectName: "headerView"
        spacing: 8

        SystemSettingsToolbarButton {
            objectName: "tutorialButton"
            systemName: "questionmark.circle"
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "查看使用教程"
            Accessible.name: ToolTip.text
            onClicked: page.viewModel.showTutorial()
        }
        AbstractButton {
            id: refreshButton
            objectName: "refreshButton"
            implicitWidth: 28
            implicitHeight: 28
            padding: 0
            focusPolicy: Qt.StrongFocus
            enabled: !page.viewModel.isRefreshing
            ToolTip.visible: hovered
            ToolTip.text: "刷新数据"
            Accessible.name: ToolTip.text
            onClicked: page.viewModel.startRefresh()

            background: Rectangle {
                radius: 8
                color: SystemSettingsPalette.cardBackground
                antialiasing: true
                HairlineOutline {
                    cornerRadius: 8
                    lineColor: SystemSettingsPalette.separator
                }
            }
            contentItem: Item {
                Symbol {
                    id: refreshSymbol
                    objectName: "refreshSymbol"
                    anchors.centerIn: parent
                    name: "arrow.clockwise"
                    color: page.viewModel.isRefreshing ? SystemSettingsPalette.tertiaryText
                                                       : SystemSettingsPalette.primaryText
                    readonly property bool spinning: spin.running

                    RotationAnimation on rotation {
                        id: spin
                        running: page.viewModel.isRefreshing
                        from: 0
                        to: 360
                        duration: 1000
                        loops: Animation.Infinite
                        direction: RotationAnimation.Clockwise
                    }
                    NumberAnimation {
                        id: rest
                        target: refreshSymbol
                        property: "rotation"
                        to: 0
                        duration: 250
                    }
                    Connections {
                        target: spin
                        function onRunningChanged() {
                            if (!spin.running)
                                rest.start()
                        }
                    }
                }
            }
            FocusRing { cornerRadius: 8 }
        }
        SystemSettingsToolbarButton {
            objectName: "websiteButton"
            systemName: "globe"
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "访问官网"
            Accessible.name: ToolTip.text
            onClicked: page.viewModel.openWebsite()
        }
    }

    SystemSettingsSection {
        objectName: "overviewSection"
        title: "概览"
        subtitle: "当前账号与识别状态"

        SystemSettingsRow {
            objectName: "engineCard"
            leading: [
                Symbol {
                    objectName: "engineSymbol"
                    name: page.viewModel.engineSymbol
                    pixelSize: 18
                    color: SystemSettingsPalette.accent
                },
                RowTexts {
                    title: "识别引擎"
                    subtitle: page.viewModel.engineDescription
                    subtitleObjectName: "engineDescription"
                }
            ]
            trailing: RowLayout {
                spacing: 10
                SystemSettingsValueBadge {
                    objectName: "engineBadge"
                    title: page.viewModel.engineBadgeTitle
                    tint: SystemSettingsPalette.accent
                }
                SmallButton {
                    objectName: "openSettingsButton"
                    text: "打开设置"
                    onClicked: page.viewModel.openSettings()
                }
            }
        }

        // What keeps the servers or dictation away in config.json, for as long as it does.
        SystemSettingsRow {
            objectName: "configurationNotice"
            visible: page.viewModel.configurationNotice !== ""
            leading: [
                Symbol {
                    name: "exclamationmark.triangle.fill"
                    pixelSize: 18
                    color: page.systemOrange
                },
                RowTexts {
                    title: "配置文件有误"
                    subtitle: page.viewModel.configurationNotice
                    subtitleObjectName: "configurationNoticeText"
                    subtitleLines: 6
                }
            ]
        }

        // Why every request fails, when the user can mend it.
        SystemSettingsRow {
            objectName: "connectionNotice"
            visible: page.viewModel.connectionNotice !== ""
            leading: [
                Symbol {
                    name: "exclamationmark.triangle.fill"
                    pixelSize: 18
                    color: page.systemOrange
                },
                RowTexts {
                    title: "无法连接服务器"
                    subtitle: page.viewModel.connectionNotice
                    subtitleObjectName: "connectionNoticeText"
                    subtitleLines: 6
                }
            ]
        }
    }

    SystemSettingsSection {
        objectName: "milestoneSection"
        title: "声音里程碑"
        subtitle: "查看当前阶段与下一目标"

        SystemSettingsRow {
            objectName: "achievementSummaryRow"
            leading: [
                Symbol {
                    name: "waveform.badge.mic"
                    pixelSize: 18
                    color: page.systemGreen
                },
                RowTexts {
                    title: page.viewModel.summaryTitle
                    subtitle: page.viewModel.summarySubtitle
                    titleObjectName: "summaryTitle"
                    subtitleObjectName: "summarySubtitle"
                }
            ]
            trailing: SmallButton {
                objectName: "journeyButton"
                text: "查看旅程"
                onClicked: page.viewModel.presentAchievementJourney()
            }
        }
    }

    SystemSettingsSection {
        objectName: "practiceSection"
        title: "语音输入练习"
        subtitle: "把焦点放入下面的输入框，然后按快捷键开始练习"

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            RowLayout {
                spacing: 10
                PracticeMetaPill {
                    objectName: "generalModePill"
                    title: "一般模式"
                    value: page.viewModel.generalHotkeyText
                    valueColor: SystemSettingsPalette.accent
                    valueObjectName: "generalModeValue"
                }
                PracticeMetaPill {
                    objectName: "assistantModePill"
                    title: "AI 助手"
                    value: page.viewModel.assistantHotkeyText
                    valueColor: page.systemOrange
                    valueObjectName: "assistantModeValue"
                }
                Item { Layout.fillWidth: true }
            }

            SystemSettingsPromptEditorFrame {
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                contentItem: TextArea {
                    id: practiceEditor
                    objectName: "practiceEditor"
                    Accessible.name: "语音输入练习"
                    Accessible.description: page.viewModel.practicePlaceholder
                    background: null
                    padding: 0
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 14
                    color: SystemSettingsPalette.primaryText
                    // Tab goes on to the next control; the field never holds a tab of its own.
                    Keys.onTabPressed: FocusChain.leave(practiceEditor, true)
                    Keys.onBacktabPressed: FocusChain.leave(practiceEditor, false)
                }

                Text {
                    objectName: "practicePlaceholder"
                    x: 16
                    y: 14
                    visible: practiceEditor.length === 0
                    text: page.viewModel.practicePlaceholder
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SystemSettingsPalette.tertiaryText
                }
            }
        }
    }

    Loader {
        objectName: "journeySheetLoader"
        active: page.viewModel.showAchievementJourney
        sourceComponent: Item {
            AchievementJourneyView {
                viewModel: page.viewModel.journey
                visible: true
                onDismissRequested: page.viewModel.dismissAchievementJourney()
            }
        }
    }
}
