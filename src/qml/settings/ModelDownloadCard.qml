import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One catalogue model: what it is, whether it is installed and in use, and its action: the
// download button, the running download's progress (while any download runs), or the installed
// badge with the open button; an installed model's folder follows with a copy button.
Rectangle {
    id: card

    property string modelName
    property string descriptionText
    property string languageText
    property string sizeText
    property string accuracyText
    property bool downloaded
    property bool currentModel
    property string path
    property bool isDownloading
    property real downloadProgress
    property int downloadPercent

    signal download()
    signal openFolder()
    signal copyPath()

    readonly property color green: SystemSettingsPalette.darkHues.green
    readonly property color blue: SystemSettingsPalette.darkHues.blue

    objectName: "modelCard"
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Qt.rgba(1, 1, 1, 0.05)
    border.color: Qt.rgba(1, 1, 1, 0.1)
    border.width: 0.5

    component InfoLabel: RowLayout {
        property alias symbol: labelSymbol.name
        property alias text: labelText.text
        spacing: 3
        Symbol { id: labelSymbol; pixelSize: 9; color: Qt.rgba(1, 1, 1, 0.5) }
        Text { id: labelText; textFormat: Text.PlainText; font.pixelSize: 10; color: Qt.rgba(1, 1, 1, 0.5) }
    }

    component PillButton: AbstractButton {
        id: pill
        property string symbol
        property string word
        property color fill
        property color ink
        property int textSize
        Accessible.name: word
        contentItem: RowLayout {
            spacing: 4
            Symbol { name: pill.symbol; pixelSize: pill.textSize; color: pill.ink }
            Text { text: pill.word; font.pixelSize: pill.textSize; color: pill.ink }
        }
        background: Rectangle { radius: 6; color: pill.fill }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 48
                implicitHeight: 48
                radius: 8
                color: card.currentModel ? Qt.rgba(card.green.r, card.green.g, card.green.b, 0.2)
                                         : Qt.rgba(card.blue.r, card.blue.g, card.blue.b, 0.15)
                Symbol {
                    objectName: "modelIcon"
                    anchors.centerIn: parent
                    name: card.currentModel ? "checkmark.seal.fill" : "cube.box.fill"
                    pixelSize: 20
                    color: card.currentModel ? card.green : card.blue
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    spacing: 6
                    Text {
                        objectName: "modelName"
                        text: card.modelName
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    Rectangle {
                        objectName: "currentBadge"
                        visible: card.currentModel
                        implicitWidth: currentText.implicitWidth + 12
                        implicitHeight: currentText.implicitHeight + 4
                        radius: 4
                        color: Qt.rgba(card.green.r, card.green.g, card.green.b, 0.2)
                        Text {
                            id: currentText
                            anchors.centerIn: parent
                            text: "使用中"
                            font.pixelSize: 9
                            font.weight: Font.Medium
                            color: card.green
                        }
                    }
                }
                Text {
                    objectName: "modelDescription"
                    Layout.fillWidth: true
                    text: card.descriptionText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                RowLayout {
                    spacing: 8
                    InfoLabel { objectName: "modelLanguage"; symbol: "globe"; text: card.languageText }
                    InfoLabel { objectName: "modelSize"; symbol: "externaldrive"; text: card.sizeText }
                    InfoLabel { objectName: "modelAccuracy"; symbol: "sparkles"; text: "准确率: " + card.accuracyText }
                }
            }
            ColumnLayout {
                objectName: "installedArea"
                Layout.alignment: Qt.AlignTop
                visible: card.downloaded
                spacing: 6
                Rectangle {
                    objectName: "installedBadge"
                    implicitWidth: installedRow.implicitWidth + 24
                    implicitHeight: installedRow.implicitHeight + 12
                    radius: 6
                    color: Qt.rgba(card.green.r, card.green.g, card.green.b, 0.15)
                    RowLayout {
                        id: installedRow
                        anchors.centerIn: parent
                        spacing: 4
                        Symbol { name: "checkmark.circle.fill"; pixelSize: 11; color: card.green }
                        Text { text: "已安装"; font.pixelSize: 11; color: card.green }
                    }
                }
                PillButton {
                    objectName: "openButton"
                    Layout.alignment: Qt.AlignHCenter
                    symbol: "folder"
                    word: "打开"
                    textSize: 11
                    ink: Qt.rgba(1, 1, 1, 0.8)
                    fill: Qt.rgba(1, 1, 1, 0.1)
                    leftPadding: 10; rightPadding: 10; topPadding: 5; bottomPadding: 5
                    onClicked: card.openFolder()
                }
            }
            ColumnLayout {
                objectName: "progressArea"
                Layout.alignment: Qt.AlignTop
                visible: !card.downloaded && card.isDownloading
                spacing: 4
                ProgressBar {
                    objectName: "downloadProgress"
                    implicitWidth: 80
                    from: 0
                    to: 1
                    value: card.downloadProgress
                }
                Text {
                    objectName: "downloadPercent"
                    Layout.alignment: Qt.AlignHCenter
                    text: card.downloadPercent + "%"
                    font.pixelSize: 10
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
            }
            PillButton {
                objectName: "downloadButton"
                Layout.alignment: Qt.AlignTop
                visible: !card.downloaded && !card.isDownloading
                symbol: "arrow.down.circle"
                word: "下载"
                textSize: 12
                ink: "white"
                fill: Qt.rgba(card.blue.r, card.blue.g, card.blue.b, 0.3)
                leftPadding: 12; rightPadding: 12; topPadding: 6; bottomPadding: 6
                onClicked: card.download()
            }
        }

        Rectangle {
            visible: pathRow.visible
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        RowLayout {
            id: pathRow
            objectName: "pathRow"
            visible: card.downloaded && card.path.length > 0
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 6
            Symbol { name: "folder.fill"; pixelSize: 10; color: Qt.rgba(1, 1, 1, 0.4) }
            Text {
                objectName: "modelPathText"
                Layout.fillWidth: true
                text: card.path
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.family: "monospace"
                font.pixelSize: 10
                color: Qt.rgba(1, 1, 1, 0.5)
            }
            AbstractButton {
                id: copyButton
                objectName: "copyPathButton"
                readonly property string helpText: "复制路径"
                ToolTip.text: helpText
                Accessible.name: helpText
                ToolTip.visible: hovered
                contentItem: Symbol { name: "doc.on.doc"; pixelSize: 10; color: Qt.rgba(1, 1, 1, 0.6) }
                onClicked: card.copyPath()
            }
        }
    }
}
