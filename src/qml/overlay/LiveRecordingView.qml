import QtQuick
import Vorlin.Ui

// The live strip: the focused application's icon, the newest partial text on one line (its head
// cut off when it is too long, with a fade at both ends), and a dot that pulses while the model
// says so: red while listening, blue once the result is awaited. `content` is a
// LiveRecordingView.
Item {
    id: strip

    required property QtObject content

    AppIconItem {
        id: icon
        objectName: "liveIcon"
        x: 10
        y: (strip.height - height) / 2
        width: 24
        height: 24
        cornerRadius: 4
        opacity: 0.6
        image: strip.content.appIcon.image
    }

    Item {
        id: textView
        objectName: "liveTextArea"

        // Both fades show only for a text wider than its room.
        readonly property bool fadesShown: width > 0 && Math.ceil(label.implicitWidth) > width + 1

        x: icon.x + icon.width + 8
        y: (strip.height - height) / 2
        width: indicator.x - 12 - x
        height: 24

        Text {
            id: label
            objectName: "liveText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: strip.content.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 12
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideLeft
            wrapMode: Text.NoWrap
            maximumLineCount: 1
        }
        EdgeFadeView {
            objectName: "leftFade"
            side: "left"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 20
            visible: textView.fadesShown
        }
        EdgeFadeView {
            objectName: "rightFade"
            side: "right"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 20
            visible: textView.fadesShown
        }
    }

    Rectangle {
        id: indicator
        objectName: "recordingIndicator"
        x: strip.width - 14 - width
        y: (strip.height - height) / 2
        width: 6
        height: 6
        radius: 3
        color: strip.content.isWaiting ? SystemSettingsPalette.systemBlue : SystemSettingsPalette.systemRed
        opacity: 0.8

        SequentialAnimation on opacity {
            id: pulse
            running: strip.content.isPulsing
            loops: Animation.Infinite
            NumberAnimation {
                from: 0.8
                to: 0.2
                duration: 800
            }
            NumberAnimation {
                from: 0.2
                to: 0.8
                duration: 800
            }
        }
    }

    Connections {
        target: strip.content
        function onIsPulsingChanged() {
            if (!strip.content.isPulsing)
                indicator.opacity = 0.8
        }
    }
}
