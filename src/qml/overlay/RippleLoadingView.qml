import QtQuick

// Three coloured dots on a faint rounded plate that swell, brighten and sharpen one after another
// while the view is shown: each runs between small (scale 0.7), faint (0.2) and blurred (1.5
// points) and large (1.5), bright (1) and sharp, 0.8 s each way, the second half a second and the
// third a second behind the first.
Item {
    id: ripple

    // Shown: the view's appear and disappear.
    property bool animating: visible
    readonly property var dotColors: [Qt.rgba(0.4, 0.2, 0.9, 1), Qt.rgba(0.2, 0.6, 1.0, 1), Qt.rgba(1.0, 0.6, 0.0, 1)]
    readonly property real dotSize: 6
    readonly property real spacing: 6

    Rectangle {
        anchors.centerIn: parent
        width: dots.width + 8
        height: dots.height + 8
        radius: Math.min(16, height / 2)
        color: Qt.rgba(0, 0, 0, 0.1)
    }

    Row {
        id: dots
        anchors.centerIn: parent
        spacing: ripple.spacing

        Repeater {
            model: 3

            SoftDot {
                id: dot
                objectName: "rippleDot"

                required property int index
                // 0: small, faint and blurred; 1: large, bright and sharp.
                property real phase: 0

                diameter: ripple.dotSize
                color: ripple.dotColors[index]
                scale: 0.7 + 0.8 * phase
                opacity: 0.2 + 0.8 * phase
                softness: 1.5 * (1 - phase)

                SequentialAnimation on phase {
                    running: ripple.animating
                    PauseAnimation {
                        duration: dot.index * 500
                    }
                    SequentialAnimation {
                        loops: Animation.Infinite
                        NumberAnimation {
                            to: 1
                            duration: 800
                            easing.type: Easing.Bezier
                            easing.bezierCurve: Curves.easeInEaseOut
                        }
                        NumberAnimation {
                            to: 0
                            duration: 800
                            easing.type: Easing.Bezier
                            easing.bezierCurve: Curves.easeInEaseOut
                        }
                    }
                }

                Connections {
                    target: ripple
                    function onAnimatingChanged() {
                        if (!ripple.animating)
                            dot.phase = 0
                    }
                }
            }
        }
    }
}
