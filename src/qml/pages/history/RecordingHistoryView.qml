import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
// The view model is a C++ type of the module: a directory import does not see those.
import Vorlin.Ui

// The recording-history page: a native header (title, number of local recordings, recording
// chip, refresh) and control area (start, end, import), and below them the web view that shows
// the list. Everything it does goes through its view model (RecordingHistoryViewModel); made
// without one, the page makes its own on the shared long-recording manager.
Item {
    id: page

    property RecordingHistoryViewModel viewModel: null

    readonly property color systemRed: SystemSettingsPalette.dark ? "#ff453a" : "#ff3b30"
    // The file dialogs, made when first asked for: the dialogs' module stays loaded for the
    // program's life once any page has loaded it.
    property var dialogs: ({})

    function dialog(file: string): QtObject {
        if (!dialogs[file])
            dialogs[file] = Qt.createComponent(file).createObject(page, {viewModel: page.viewModel})
        return dialogs[file]
    }

    palette: SystemSettingsPalette.controls

    Component {
        id: ownViewModel
        RecordingHistoryViewModel {}
    }
    Component.onCompleted: {
        if (!viewModel)
            viewModel = ownViewModel.createObject(page)
    }

    Rectangle {
        anchors.fill: parent
        color: SystemSettingsPalette.windowBackground
    }

    // A red dot, a caption and the recording's length on a faint red card.
    component RecordingChip: Rectangle {
        id: chip
        property real dotSize
        property real spacing
        property real horizontalPadding
        property real verticalPadding
        property real fillOpacity
        property alias captionFont: caption.font
        property alias captionColor: caption.color
        property alias durationFont: duration.font
        property alias durationObjectName: duration.objectName
        property string durationText

        implicitWidth: chipRow.implicitWidth + 2 * horizontalPadding
        implicitHeight: chipRow.implicitHeight + 2 * verticalPadding
        radius: 6
        color: Qt.rgba(page.systemRed.r, page.systemRed.g, page.systemRed.b, fillOpacity)

        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            spacing: chip.spacing
            Rectangle {
                implicitWidth: chip.dotSize
                implicitHeight: chip.dotSize
                radius: chip.dotSize / 2
                color: page.systemRed
            }
            Text {
                id: caption
                text: "录制中"
                textFormat: Text.PlainText
            }
            Text {
                id: duration
                text: chip.durationText
                textFormat: Text.PlainText
                color: SystemSettingsPalette.primaryText
            }
        }
    }

    // A small button with a symbol before its title and a tool tip.
    component ControlButton: ProminentButton {
        id: control
        property string systemName
        property string helpText
        property bool prominent: false

        hoverEnabled: true
        padding: 6
        horizontalPadding: 10
        highlighted: prominent
        ToolTip.visible: hovered
        ToolTip.text: helpText
        ToolTip.delay: 600
        opacity: enabled ? 1 : 0.6
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

        contentItem: RowLayout {
            spacing: 5
            Symbol {
                name: control.systemName
                pixelSize: 12
                color: control.prominent ? "#ffffff" : SystemSettingsPalette.primaryText
            }
            Text {
                text: control.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: control.prominent ? "#ffffff" : SystemSettingsPalette.primaryText
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: page.viewModel !== null
        onLoaded: page.viewModel.pageShown()

        sourceComponent: ColumnLayout {
            spacing: 0

            RowLayout {
                objectName: "historyHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                spacing: 16

                RowLayout {
                    spacing: 12
                    Symbol {
                        name: "waveform.path"
                        pixelSize: 20
                        color: SystemSettingsPalette.accent
                    }
                    ColumnLayout {
                        spacing: 2
                        Text {
                            objectName: "historyTitle"
                            text: "录制历史"
                            textFormat: Text.PlainText
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            color: SystemSettingsPalette.primaryText
                        }
                        Text {
                            objectName: "sessionCountText"
                            visible: page.viewModel.sessionCount > 0
                            text: page.viewModel.sessionCount + " 个文件"
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: SystemSettingsPalette.secondaryText
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    spacing: 8
                    RecordingChip {
                        objectName: "headerRecordingChip"
                        visible: page.viewModel.isRecording
                        dotSize: 6
                        spacing: 6
                        horizontalPadding: 8
                        verticalPadding: 4
                        fillOpacity: 0.12
                        captionFont.pixelSize: 11
                        captionFont.weight: Font.Medium
                        captionColor: SystemSettingsPalette.primaryText
                        durationFont.pixelSize: 11
                        durationFont.weight: Font.Bold
                        durationObjectName: "headerDurationText"
                        durationText: page.viewModel.formattedDuration
                    }
                    SystemSettingsToolbarButton {
                        objectName: "refreshButton"
                        systemName: "arrow.clockwise"
                        hoverEnabled: true
                        ToolTip.visible: hovered
                        ToolTip.text: "刷新列表"
                        Accessible.name: ToolTip.text
                        ToolTip.delay: 600
                        onClicked: page.viewModel.refresh()
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: SystemSettingsPalette.separator
            }

            Rectangle {
                objectName: "controlArea"
                Layout.fillWidth: true
                implicitHeight: controls.implicitHeight + 24
                color: SystemSettingsPalette.cardBackground

                RowLayout {
                    id: controls
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    anchors.topMargin: 12
                    anchors.bottomMargin: 12
                    spacing: 16

                    RecordingChip {
                        objectName: "controlRecordingChip"
                        visible: page.viewModel.isRecording
                        dotSize: 8
                        spacing: 8
                        horizontalPadding: 12
                        verticalPadding: 6
                        fillOpacity: 0.15
                        captionFont.pixelSize: 13
                        captionColor: SystemSettingsPalette.secondaryText
                        durationFont.pixelSize: 13
                        durationFont.weight: Font.Medium
                        durationObjectName: "controlDurationText"
                        durationText: page.viewModel.formattedDuration
                    }
                    Item { Layout.fillWidth: true }
                    RowLayout {
                        spacing: 8
                        ControlButton {
                            objectName: "startButton"
                            text: "开始"
                            systemName: "mic.fill"
                            helpText: "开始录制"
                            prominent: true
                            enabled: !page.viewModel.isRecording
                            onClicked: page.viewModel.startRecording()
                        }
                        ControlButton {
                            objectName: "endButton"
                            text: "结束"
                            systemName: "stop.fill"
                            helpText: "结束录制"
                            enabled: page.viewModel.isRecording
                            onClicked: page.viewModel.stopRecording()
                        }
                        ControlButton {
                            objectName: "importButton"
                            text: "导入音频"
                            systemName: "folder"
                            helpText: "上传音频文件"
                            enabled: !page.viewModel.isImporting
                            onClicked: page.dialog("AudioImportDialog.qml").open()
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: SystemSettingsPalette.separator
            }

            HistoryWebView {
                id: webContent
                objectName: "webContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                host: page.viewModel.webHost

                Menu {
                    id: shareMenu
                    objectName: "shareMenu"
                    MenuItem { objectName: "shareCopy"; text: "复制"; onTriggered: page.viewModel.shareChosen(1) }
                    MenuItem { objectName: "shareSave"; text: "存储为文本文件…"; onTriggered: page.viewModel.shareChosen(2) }
                    MenuItem { objectName: "shareMail"; text: "邮件"; onTriggered: page.viewModel.shareChosen(3) }
                }
            }

            Connections {
                target: page.viewModel
                function onShareMenuRequested(): void {
                    shareMenu.popup(webContent, (webContent.width - shareMenu.implicitWidth) / 2,
                                    webContent.height - shareMenu.implicitHeight)
                }
                function onTextFileRequested(proposedName: string): void {
                    const dialog = page.dialog("TextExportDialog.qml")
                    dialog.selectedFile = dialog.currentFolder + "/" + encodeURIComponent(proposedName)
                    dialog.open()
                }
            }
        }
    }

    MessageAlert {
        objectName: "historyAlert"
        visible: page.viewModel !== null && page.viewModel.alertShown
        title: page.viewModel ? page.viewModel.alertTitle : ""
        message: page.viewModel ? page.viewModel.alertMessage : ""
        symbolName: page.viewModel && page.viewModel.alertIsInformational ? "info.circle.fill" : "exclamationmark.triangle.fill"
        symbolColor: page.viewModel && page.viewModel.alertIsInformational ? SystemSettingsPalette.accent : "#ff9500"

        Button {
            objectName: "alertOkButton"
            text: "确定"
            onClicked: page.viewModel.dismissAlert()
        }
    }
}
