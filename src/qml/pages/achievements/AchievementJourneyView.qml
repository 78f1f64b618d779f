import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlin.Ui

// The milestone journey sheet: the current level with the way to the next one, the share button
// and the eight levels as a timeline. A modal popup over the window; "关闭" (or Escape) asks the
// presenter to close it through dismissRequested(). Texts come from the view model
// (AchievementJourneyViewModel).
Sheet {
    id: sheet

    required property QtObject viewModel
    signal dismissRequested()

    readonly property color accentGreen: UiColors.fromHex("7ED321")

    function white(opacity: real): color {
        return Qt.rgba(1, 1, 1, opacity)
    }

    // A card of the sheet: its content on a rounded, faintly outlined surface.
    component Card: Pane {
        Layout.fillWidth: true
        padding: 20
        background: Rectangle {
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.06)
            antialiasing: true
            HairlineOutline {
                cornerRadius: 18
                lineColor: Qt.rgba(1, 1, 1, 0.08)
            }
        }
    }

    heading: journeyTitle.text
    summary: journeyTagline.text
    preferredWidth: 560
    preferredHeight: 620
    windowMargin: 12
    padding: 0
    onClosed: sheet.dismissRequested()

    Connections {
        target: sheet.viewModel
        function onSharePickerRequested() {
            shareMenu.popup(shareButton, 0, shareButton.height)
        }
    }

    background: Rectangle {
        objectName: "journeyBackground"
        radius: 12
        color: "#1c1c1e"
        antialiasing: true
    }

    contentItem: ScrollView {
        id: scroll
        objectName: "journeyScroll"
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        // Its scroll bars take no focus: the bus need not list them (the focus scrolls the view).
        Component.onCompleted: [ScrollBar.vertical, ScrollBar.horizontal].forEach(bar => { if (bar) bar.Accessible.ignored = true })

        FocusScroller {
            flickable: scroll.contentItem
        }

        Item {
            width: scroll.availableWidth
            implicitHeight: column.implicitHeight + 48

            ColumnLayout {
                id: column
                width: parent.width - 48
                x: 24
                y: 24
                spacing: 18

                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 6
                        Text {
                            id: journeyTitle
                            text: "声音里程碑"
                            textFormat: Text.PlainText
                            font.pixelSize: 24
                            font.bold: true
                            color: sheet.white(1)
                        }
                        Text {
                            id: journeyTagline
                            text: "把长期表达变成一条安静可见的成长轨迹。"
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: sheet.white(0.65)
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "closeJourneyButton"
                        text: "关闭"
                        onClicked: sheet.dismissRequested()
                    }
                }

                Card {
                    objectName: "progressCard"
                    ColumnLayout {
                        width: parent.width
                        spacing: 14
                        Text {
                            objectName: "currentTitle"
                            text: sheet.viewModel.currentTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 30
                            font.bold: true
                            color: sheet.white(1)
                        }
                        Text {
                            objectName: "totalText"
                            text: sheet.viewModel.totalText
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: sheet.white(0.7)
                        }
                        ProgressBar {
                            objectName: "journeyProgress"
                            Layout.fillWidth: true
                            from: 0
                            to: 1
                            value: sheet.viewModel.progressRatio
                            palette.dark: sheet.accentGreen
                            palette.midlight: sheet.white(0.12)
                        }
                        Text {
                            objectName: "nextLevelText"
                            Layout.fillWidth: true
                            text: sheet.viewModel.nextLevelText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: sheet.white(0.68)
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            Button {
                                id: shareButton
                                objectName: "shareButton"
                                text: "分享这一刻"
                                enabled: sheet.viewModel.canShare
                                highlighted: true
                                palette.dark: enabled ? SystemSettingsPalette.accent
                                                      : SystemSettingsPalette.faded(SystemSettingsPalette.accent, 0.4)
                                palette.brightText: "#ffffff"
                                onClicked: sheet.viewModel.share()
                            }
                            Text {
                                objectName: "currentMilestoneText"
                                Layout.fillWidth: true
                                visible: sheet.viewModel.canShare
                                text: sheet.viewModel.milestoneText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: sheet.white(0.55)
                            }
                        }
                    }
                }

                Card {
                    objectName: "timelineCard"
                    ColumnLayout {
                        width: parent.width
                        spacing: 16
                        Text {
                            text: "已解锁旅程"
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: sheet.white(1)
                        }
                        Repeater {
                            model: sheet.viewModel.rows
                            delegate: RowLayout {
                                id: timelineRow
                                required property var modelData
                                objectName: "timelineRow_" + modelData.level
                                readonly property bool reached: modelData.reached
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                Layout.bottomMargin: 4
                                spacing: 12

                                Rectangle {
                                    objectName: "timelineDot"
                                    Layout.alignment: Qt.AlignTop
                                    Layout.topMargin: 6
                                    width: 10
                                    height: 10
                                    radius: 5
                                    color: timelineRow.reached ? sheet.accentGreen : sheet.white(0.16)
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 4
                                    RowLayout {
                                        Layout.fillWidth: true
                                        Text {
                                            text: timelineRow.modelData.title
                                            textFormat: Text.PlainText
                                            font.pixelSize: 15
                                            font.weight: Font.DemiBold
                                            color: sheet.white(timelineRow.reached ? 1 : 0.45)
                                        }
                                        Item { Layout.fillWidth: true }
                                        Text {
                                            objectName: "timelineDate"
                                            text: timelineRow.modelData.dateText
                                            textFormat: Text.PlainText
                                            font.pixelSize: 11
                                            color: sheet.white(0.45)
                                        }
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: timelineRow.modelData.milestoneText
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 12
                                        color: sheet.white(timelineRow.reached ? 0.62 : 0.32)
                                    }
                                    Text {
                                        objectName: "timelineThreshold"
                                        text: timelineRow.modelData.thresholdText
                                        textFormat: Text.PlainText
                                        font.pixelSize: 11
                                        color: sheet.white(0.35)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Menu {
        id: shareMenu
        objectName: "shareMenu"
        MenuItem {
            objectName: "copyShareItem"
            text: "复制"
            onTriggered: sheet.viewModel.copyShareText()
        }
        MenuItem {
            objectName: "mailShareItem"
            text: "邮件"
            onTriggered: sheet.viewModel.mailShareText()
        }
    }

    // No mail program took the text: it waits on the clipboard instead.
    MessageAlert {
        id: mailAlert
        objectName: "mailUnavailableAlert"
        title: "无法打开邮件"
        message: "文本已复制到剪贴板，可粘贴到邮件中。"
        symbolName: "info.circle.fill"

        Button {
            objectName: "mailUnavailableOk"
            text: "确定"
            highlighted: true
            onClicked: mailAlert.close()
        }
    }

    Connections {
        target: sheet.viewModel
        function onMailUnavailable() { mailAlert.open() }
    }
}
