import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The tutorial's step card: progress dots, the step's title and description, on the learn step
// the hot key to hold, then skip and next, and "不再显示" when offered. 360 points wide. When it
// is first shown it springs from 0.8 of its size and fades in.
Item {
    id: card

    property int step: 0
    property int stepCount: 3
    property string title
    property string description
    property string nextButtonTitle
    property string hotkeyLabel
    property bool showNeverAgainButton: false
    // Where the overlay is, in words, for a card that cannot point at it; empty: no such line.
    property string locationHint
    signal next()
    signal skip()
    signal neverShowAgain()

    // The step whose hot key the card shows.
    readonly property int learnStep: 1
    readonly property color systemBlue: SystemSettingsPalette.systemBlue

    width: 360
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 48

    property real cardScale: 0.8
    property real cardOpacity: 0
    onVisibleChanged: if (visible) {
        cardScale = 1
        cardOpacity = 1
    }
    Behavior on cardScale {
        Spring {
            response: 0.5
            dampingFraction: 0.7
        }
    }
    Behavior on cardOpacity {
        Spring {
            response: 0.5
            dampingFraction: 0.7
        }
    }

    Item {
        anchors.fill: parent
        scale: card.cardScale
        opacity: card.cardOpacity

        Rectangle {
            objectName: "cardFace"
            anchors.fill: parent
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.7)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.15)
            antialiasing: true
        }

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 20

            Row {
                objectName: "progressDots"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                spacing: 8

                Repeater {
                    model: card.stepCount
                    delegate: Rectangle {
                        required property int index
                        objectName: "dot" + index
                        width: 8
                        height: 8
                        radius: 4
                        color: index <= card.step ? card.systemBlue : Qt.rgba(0.557, 0.557, 0.576, 0.3)
                        antialiasing: true
                    }
                }
            }
            ReadableText {
                objectName: "stepTitle"
                Layout.alignment: Qt.AlignHCenter
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: "white"
            }
            ReadableText {
                objectName: "stepDescription"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: card.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 14
                lineHeightMode: Text.FixedHeight
                lineHeight: metrics.height + 4
                color: Qt.rgba(1, 1, 1, 0.9)

                FontMetrics {
                    id: metrics
                    font.pixelSize: 14
                }
            }
            ReadableText {
                objectName: "locationHint"
                Layout.fillWidth: true
                visible: card.locationHint.length > 0
                text: card.locationHint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 13
                font.weight: Font.Medium
                color: "#66b3ff" // the accent, light enough to read on the card's grey
            }
            ColumnLayout {
                objectName: "hotkeyBlock"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                visible: card.step === card.learnStep
                spacing: 8

                ReadableText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "当前快捷键"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: hotkey.implicitWidth + 32
                    implicitHeight: hotkey.implicitHeight + 16
                    radius: 8
                    color: Qt.rgba(1, 1, 1, 0.1)
                    antialiasing: true

                    ReadableText {
                        id: hotkey
                        objectName: "hotkeyText"
                        anchors.centerIn: parent
                        text: card.hotkeyLabel
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        color: card.systemBlue
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                spacing: 20

                AbstractButton {
                    id: skipButton
                    objectName: "skipButton"
                    Accessible.name: "跳过"
                    hoverEnabled: true
                    padding: 0
                    onClicked: card.skip()
                    contentItem: Text {
                        text: "跳过"
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: Qt.rgba(1, 1, 1, skipButton.hovered ? 0.9 : 0.5)
                        Behavior on color {
                            ColorAnimation {
                                duration: 150
                                easing.type: Easing.InOutQuad
                            }
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: Qt.rgba(1, 1, 1, 0.3)
                            visible: skipButton.hovered
                        }
                    }
                }
                AbstractButton {
                    id: nextButton
                    objectName: "nextButton"
                    hoverEnabled: true
                    leftPadding: 20
                    rightPadding: 20
                    topPadding: 8
                    bottomPadding: 8
                    text: card.nextButtonTitle
                    onClicked: card.next()
                    contentItem: Text {
                        objectName: "nextButtonText"
                        text: nextButton.text
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: "white"
                    }
                    background: Rectangle {
                        radius: 6
                        color: Qt.rgba(1, 1, 1, nextButton.hovered ? 0.15 : 0.08)
                        antialiasing: true
                        Behavior on color {
                            ColorAnimation {
                                duration: 150
                                easing.type: Easing.InOutQuad
                            }
                        }
                    }
                }
            }
            AbstractButton {
                id: neverButton
                objectName: "neverShowAgainButton"
                Accessible.name: "不再显示"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                visible: card.showNeverAgainButton
                padding: 0
                onClicked: card.neverShowAgain()
                contentItem: Text {
                    text: "不再显示"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.underline: true
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
            }
        }
    }
}
