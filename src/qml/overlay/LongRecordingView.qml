import QtQuick

// The long-recording box: a status dot with a soft white glow, 22 points left of the centre, and
// the elapsed time beside it. The dot breathes (opacity 0.4 to 1 and back, 2 s each way) while
// recording, stands still while paused and spins (a turn every 1.5 s) while processing; an update
// that keeps the status leaves its animation running. `content` is a LongRecordingView.
Item {
    id: box

    required property QtObject content
    readonly property string status: content.statusName

    Item {
        id: indicator
        objectName: "statusIndicator"
        x: box.width / 2 - 22 - width / 2
        y: (box.height - height) / 2
        width: 10
        height: 10

        SoftDot {
            anchors.centerIn: parent
            diameter: 10
            softness: 4
            color: Qt.rgba(1, 1, 1, 0.8)
        }
        Rectangle {
            id: dot
            objectName: "statusDot"
            anchors.fill: parent
            radius: 5
            color: box.status === "paused" ? SystemSettingsPalette.systemOrange
                 : box.status === "processing" ? SystemSettingsPalette.systemBlue
                 : Qt.rgba(1.0, 0.98, 0.9, 1.0)
        }

        SequentialAnimation on opacity {
            id: breathing
            objectName: "breathing"
            running: box.status === "recording"
            loops: Animation.Infinite
            NumberAnimation {
                from: 0.4
                to: 1.0
                duration: 2000
                easing.type: Easing.Bezier
                easing.bezierCurve: Curves.easeInEaseOut
            }
            NumberAnimation {
                from: 1.0
                to: 0.4
                duration: 2000
                easing.type: Easing.Bezier
                easing.bezierCurve: Curves.easeInEaseOut
            }
        }
        RotationAnimation on rotation {
            running: box.status === "processing"
            from: 0
            to: 360
            duration: 1500
            loops: Animation.Infinite
        }
    }

    Text {
        id: time
        objectName: "timeText"
        x: indicator.x + indicator.width + 6
        anchors.verticalCenter: box.verticalCenter
        width: Math.max(40, implicitWidth)
        text: box.content.timeText
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.7)
        font.pixelSize: 10
        font.weight: Font.Medium
    }

    // A status change ends the old animation at once.
    onStatusChanged: {
        if (status !== "recording")
            indicator.opacity = 1
        if (status !== "processing")
            indicator.rotation = 0
    }

    Component.onCompleted: content.noteLayout(Qt.rect(indicator.x, indicator.y, indicator.width, indicator.height),
                                              Qt.rect(0, 0, width, height))
}
