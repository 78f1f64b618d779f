import QtQuick
import QtQuick.Shapes

// The tutorial's dimming: its whole rectangle filled, less a rounded hole on spotlightFrame
// (the even-odd rule leaves the hole out).
Shape {
    id: mask

    property rect spotlightFrame
    property real cornerRadius: 15
    property color fillColor: "black"

    // A rounded rectangle as a closed SVG sub-path; the radius is at most half the shorter side.
    function roundedRect(r: rect, radius: real): string {
        const k = Math.max(0, Math.min(radius, r.width / 2, r.height / 2))
        const left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height
        return "M " + (left + k) + " " + top + " H " + (right - k)
            + " A " + k + " " + k + " 0 0 1 " + right + " " + (top + k) + " V " + (bottom - k)
            + " A " + k + " " + k + " 0 0 1 " + (right - k) + " " + bottom + " H " + (left + k)
            + " A " + k + " " + k + " 0 0 1 " + left + " " + (bottom - k) + " V " + (top + k)
            + " A " + k + " " + k + " 0 0 1 " + (left + k) + " " + top + " Z"
    }

    antialiasing: true

    ShapePath {
        fillRule: ShapePath.OddEvenFill
        fillColor: mask.fillColor
        strokeWidth: -1
        strokeColor: "transparent"
        PathSvg {
            path: "M 0 0 H " + mask.width + " V " + mask.height + " H 0 Z "
                + mask.roundedRect(mask.spotlightFrame, mask.cornerRadius)
        }
    }
}
