import QtQuick
import QtQuick.Shapes

// The circle that travels from the middle of the screen to the overlay: a soft blue disc of 300
// points with a 280-point ring, both centred on `centre`.
Item {
    id: scanning

    property point centre
    readonly property color systemBlue: SystemSettingsPalette.systemBlue

    Item {
        id: disc
        objectName: "scanningDisc"
        x: scanning.centre.x - width / 2
        y: scanning.centre.y - height / 2
        width: 300
        height: 300
        // Unblurred: the software renderer runs no shader effects.
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: 150
                    centerY: 150
                    centerRadius: 150
                    focalX: 150
                    focalY: 150
                    GradientStop {
                        position: 0
                        color: SystemSettingsPalette.faded(scanning.systemBlue, 0.3)
                    }
                    GradientStop {
                        position: 0.5
                        color: SystemSettingsPalette.faded(scanning.systemBlue, 0.1)
                    }
                    GradientStop {
                        position: 1
                        color: "transparent"
                    }
                }
                PathAngleArc {
                    centerX: 150
                    centerY: 150
                    radiusX: 150
                    radiusY: 150
                    startAngle: 0
                    sweepAngle: 360
                }
            }
        }
    }
    Rectangle {
        objectName: "scanningRing"
        x: scanning.centre.x - width / 2
        y: scanning.centre.y - height / 2
        width: 280
        height: 280
        radius: 140
        color: "transparent"
        border.width: 2
        border.color: SystemSettingsPalette.faded(scanning.systemBlue, 0.5)
        antialiasing: true
    }
}
