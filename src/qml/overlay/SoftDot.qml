import QtQuick
import QtQuick.Shapes

// A round dot whose rim fades out over `softness` points on either side: a blurred dot, or with a
// solid dot on top, a soft glow. It lays out at its diameter; the fade may reach past its bounds.
Item {
    id: dot

    property color color: "white"
    property real diameter: 6
    property real softness: 0

    readonly property real outerRadius: diameter / 2 + softness

    width: diameter
    height: diameter

    Shape {
        x: dot.width / 2 - dot.outerRadius
        y: dot.height / 2 - dot.outerRadius
        width: 2 * dot.outerRadius
        height: 2 * dot.outerRadius
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: dot.outerRadius
                centerY: dot.outerRadius
                centerRadius: dot.outerRadius
                focalX: dot.outerRadius
                focalY: dot.outerRadius
                GradientStop {
                    position: 0
                    color: dot.color
                }
                GradientStop {
                    position: dot.softness > 0 ? Math.max(0, dot.diameter / 2 - dot.softness) / dot.outerRadius : 0.5
                    color: dot.color
                }
                GradientStop {
                    position: 1
                    color: dot.softness > 0 ? Qt.rgba(dot.color.r, dot.color.g, dot.color.b, 0) : dot.color
                }
            }
            PathAngleArc {
                centerX: dot.outerRadius
                centerY: dot.outerRadius
                radiusX: dot.outerRadius
                radiusY: dot.outerRadius
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
}
