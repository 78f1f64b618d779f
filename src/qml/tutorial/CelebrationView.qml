import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The tutorial's closing screen: the celebration's emoji rise from below the bottom edge and fade
// out (each after its delay, along its own flight), while a card congratulates the user and, once
// `showButton` is set, offers the finish button. Without `showParticles` only the card is drawn.
Item {
    id: celebration

    property var particles: []
    property bool showParticles: true
    property bool showButton: false
    signal complete()

    readonly property alias cardWidth: card.width
    readonly property alias cardHeight: card.height

    Repeater {
        model: celebration.showParticles ? celebration.particles : []
        delegate: Text {
            id: particle
            required property var modelData
            objectName: "particle"
            property real centreX: modelData.x
            property real centreY: modelData.y
            x: centreX - width / 2
            y: centreY - height / 2
            text: modelData.emoji
            textFormat: Text.PlainText
            font.pixelSize: modelData.size
            opacity: modelData.opacity

            SequentialAnimation {
                running: true
                PauseAnimation {
                    duration: particle.modelData.delayMs
                }
                ParallelAnimation {
                    NumberAnimation {
                        target: particle
                        property: "centreY"
                        to: particle.modelData.targetY
                        duration: particle.modelData.durationMs
                        easing.type: Easing.OutQuad
                    }
                    NumberAnimation {
                        target: particle
                        property: "centreX"
                        to: particle.modelData.targetX
                        duration: particle.modelData.durationMs
                        easing.type: Easing.OutQuad
                    }
                    NumberAnimation {
                        target: particle
                        property: "opacity"
                        to: 0
                        duration: particle.modelData.durationMs
                        easing.type: Easing.OutQuad
                    }
                }
            }
        }
    }

    Item {
        id: card
        objectName: "celebrationCard"
        anchors.centerIn: parent
        width: column.implicitWidth + 80
        height: column.implicitHeight + 80

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.7)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)
            antialiasing: true
        }
        ColumnLayout {
            id: column
            anchors.centerIn: parent
            spacing: 20

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "🎉"
                textFormat: Text.PlainText
                font.pixelSize: 64
            }
            ReadableText {
                objectName: "celebrationTitle"
                Layout.alignment: Qt.AlignHCenter
                text: "太棒了！"
                textFormat: Text.PlainText
                font.pixelSize: 32
                font.weight: Font.Bold
                color: "white"
            }
            ReadableText {
                objectName: "celebrationSubtitle"
                Layout.alignment: Qt.AlignHCenter
                text: "现在开始体验语音输入吧"
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: Qt.rgba(1, 1, 1, 0.8)
            }
            AbstractButton {
                id: finish
                objectName: "celebrationFinishButton"
                Accessible.name: "完成"
                Layout.alignment: Qt.AlignHCenter
                visible: celebration.showButton
                hoverEnabled: true
                leftPadding: 32
                rightPadding: 32
                topPadding: 12
                bottomPadding: 12
                onClicked: celebration.complete()

                scale: visible ? 1 : 0.00001
                opacity: visible ? 1 : 0
                Behavior on scale {
                    Spring {
                        response: 0.5
                        dampingFraction: 0.7
                    }
                }
                Behavior on opacity {
                    Spring {
                        response: 0.5
                        dampingFraction: 0.7
                    }
                }

                contentItem: Text {
                    text: "完成"
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: "white"
                }
                background: Rectangle {
                    radius: 8
                    color: Qt.rgba(1, 1, 1, finish.hovered ? 0.15 : 0.08)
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
    }
}
