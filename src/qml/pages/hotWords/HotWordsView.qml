import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The hot-word page: the add card above the list card, both bound to a HotWordsViewModel, which
// makes every change through the hot-word manager. The page loads the list each time it comes
// into view.
SystemSettingsPage {
    id: page

    required property QtObject viewModel

    // The small control size of the page's buttons.
    component SmallButton: Button {
        font.pixelSize: 12
        topPadding: 4
        bottomPadding: 4
        leftPadding: 10
        rightPadding: 10
    }

    component AddHotWordCard: SystemSettingsSection {
        id: addCard

        required property QtObject viewModel

        title: "添加热词"
        subtitle: "提交后约 1 小时生效"

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                SystemSettingsPromptEditorFrame {
                    Layout.fillWidth: true
                    contentItem: TextField {
                        objectName: "hotWordField"
                        Accessible.name: "热词"
                        background: null
                        padding: 0
                        font.pixelSize: 13
                        color: SystemSettingsPalette.primaryText
                        placeholderText: "请输入热词"
                        placeholderTextColor: SystemSettingsPalette.tertiaryText
                        // The model cuts what is too long, however it arrived; Return adds as the
                        // button does.
                        text: addCard.viewModel.newHotWord
                        onTextEdited: addCard.viewModel.newHotWord = text
                        onAccepted: if (addCard.viewModel.canAdd) addCard.viewModel.addHotWord()
                    }
                }
                ProminentButton {
                    objectName: "addButton"
                    text: "添加"
                    font.pixelSize: 12
                    topPadding: 4
                    bottomPadding: 4
                    leftPadding: 12
                    rightPadding: 12
                    enabled: addCard.viewModel.canAdd
                    onClicked: addCard.viewModel.addHotWord()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Text {
                    text: "权重"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SystemSettingsPalette.primaryText
                }
                ComboBox {
                    id: weightPicker
                    objectName: "weightPicker"
                    contentItem: ComboBoxText { box: weightPicker }
                    Accessible.name: "权重"
                    Layout.preferredWidth: 90
                    font.pixelSize: 12
                    model: addCard.viewModel.weightLabels
                    currentIndex: addCard.viewModel.newHotWordWeightIndex
                    onActivated: index => addCard.viewModel.newHotWordWeightIndex = index
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    text: "最长 10 个汉字"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: SystemSettingsPalette.tertiaryText
                }
            }
        }
    }

    component ModernHotWordRow: Rectangle {
        id: row

        required property var hotWord
        required property bool isEditing
        signal deleteRequested()

        implicitHeight: rowLine.implicitHeight + 16
        radius: 8
        color: SystemSettingsPalette.subtleFill
        antialiasing: true

        HairlineOutline {
            cornerRadius: row.radius
            lineColor: SystemSettingsPalette.faded(SystemSettingsPalette.separator, 0.6)
        }

        RowLayout {
            id: rowLine
            x: 12
            width: row.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Text {
                objectName: "hotWordText"
                Layout.fillWidth: true
                text: row.hotWord.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: SystemSettingsPalette.primaryText
            }
            SystemSettingsValueBadge {
                objectName: "weightBadge"
                title: row.hotWord.weightLabel
            }
            AbstractButton {
                objectName: "deleteButton"
                implicitWidth: 20
                implicitHeight: 20
                focusPolicy: Qt.StrongFocus
                Accessible.name: "删除「" + row.hotWord.text + "」"
                opacity: row.isEditing ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                }
                contentItem: Symbol {
                    name: "minus.circle.fill"
                    pixelSize: 13
                    color: SystemColors.red
                }
                onClicked: row.deleteRequested()
                FocusRing { cornerRadius: 10 }
            }
        }
    }

    component HotWordsListCard: SystemSettingsSection {
        id: listCard

        required property QtObject viewModel

        title: "热词列表"
        subtitle: listCard.viewModel.listSubtitle

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            RowLayout {
                Layout.fillWidth: true

                Item {
                    Layout.fillWidth: true
                }
                SmallButton {
                    objectName: "editButton"
                    text: listCard.viewModel.isEditing ? "完成" : "编辑"
                    onClicked: listCard.viewModel.toggleEditing()
                }
            }
            ListView {
                id: list
                objectName: "hotWordList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 280)
                visible: count > 0
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { Accessible.ignored: true }
                model: listCard.viewModel.hotWords
                delegate: ModernHotWordRow {
                    required property var modelData
                    width: ListView.view.width
                    hotWord: modelData
                    isEditing: listCard.viewModel.isEditing
                    onDeleteRequested: listCard.viewModel.deleteHotWord(modelData.id)
                }
            }
            ColumnLayout {
                objectName: "emptyState"
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                visible: list.count === 0
                spacing: 8

                Symbol {
                    Layout.alignment: Qt.AlignHCenter
                    name: "text.badge.plus"
                    pixelSize: 28
                    color: SystemSettingsPalette.tertiaryText
                }
                Text {
                    objectName: "emptyTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: "暂无热词，请添加"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SystemSettingsPalette.secondaryText
                }
                Text {
                    objectName: "emptyHint"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "添加热词可以提高语音识别的准确率"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: SystemSettingsPalette.tertiaryText
                }
            }
        }
    }

    title: "热词"
    subtitle: "添加常用词，提升识别准确率"

    Component.onCompleted: viewModel.loadHotWords()
    onVisibleChanged: if (visible) viewModel.loadHotWords()

    AddHotWordCard {
        objectName: "addCard"
        viewModel: page.viewModel
    }
    HotWordsListCard {
        objectName: "listCard"
        viewModel: page.viewModel
    }

    MessageAlert {
        objectName: "hotWordAlert"
        title: "提示"
        message: page.viewModel.alertMessage
        visible: page.viewModel.showAlert

        Button {
            objectName: "alertOkButton"
            text: "确定"
            onClicked: page.viewModel.dismissAlert()
        }
    }
}
