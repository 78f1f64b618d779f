import QtQuick

// A toast: one line of white text in a dark rounded bubble, 12 points of room left and right and
// 8 above and below. show() fades and scales it in (0.3 s ease-out), hide() out (0.25 s ease-in)
// and then says hidden(). Without a compositor (compositing false) it appears and leaves at once.
Item {
    id: toast

    required property string message
    property bool compositing: true
    // The window is shaped to this radius without a compositor.
    readonly property real shapeRadius: 8

    signal hidden()

    implicitWidth: Math.ceil(label.implicitWidth) + 24
    implicitHeight: Math.ceil(label.implicitHeight) + 16

    function show() {
        leaving.stop()
        if (!compositing) {
            opacity = 1
            bubble.scale = 1
            return
        }
        opacity = 0
        bubble.scale = 0.95
        entering.restart()
    }

    function hide() {
        entering.stop()
        if (!compositing) {
            hidden()
            return
        }
        leaving.restart()
    }

    Rectangle {
        id: bubble
        objectName: "toastBubble"
        anchors.fill: parent
        radius: toast.shapeRadius
        color: Qt.rgba(0, 0, 0, 0.85)
        antialiasing: toast.compositing

        Text {
            id: label
            objectName: "toastText"
            anchors.centerIn: parent
            text: toast.message
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
        }
    }

    ParallelAnimation {
        id: entering
        NumberAnimation {
            target: toast
            property: "opacity"
            to: 1
            duration: 300
            easing.type: Easing.Bezier
            easing.bezierCurve: Curves.easeOut
        }
        NumberAnimation {
            target: bubble
            property: "scale"
            to: 1
            duration: 300
            easing.type: Easing.Bezier
            easing.bezierCurve: Curves.easeOut
        }
    }

    ParallelAnimation {
        id: leaving
        NumberAnimation {
            target: toast
            property: "opacity"
            to: 0
            duration: 250
            easing.type: Easing.Bezier
            easing.bezierCurve: Curves.easeIn
        }
        NumberAnimation {
            target: bubble
            property: "scale"
            to: 0.95
            duration: 250
            easing.type: Easing.Bezier
            easing.bezierCurve: Curves.easeIn
        }
        onFinished: toast.hidden()
    }
}
