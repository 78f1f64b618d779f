pragma Singleton
import QtQuick

// The overlay's timing curves as Easing.Bezier control points, by their TimingCurve number
// (1 linear, 2 ease-in-ease-out, 3 ease-out, 4 ease-in).
QtObject {
    readonly property var linear: [0, 0, 1, 1, 1, 1]
    readonly property var easeInEaseOut: [0.42, 0, 0.58, 1, 1, 1]
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]
    readonly property var easeIn: [0.42, 0, 1, 1, 1, 1]

    function bezier(curve: int): var {
        const curves = [linear, linear, easeInEaseOut, easeOut, easeIn]
        return curve >= 0 && curve < curves.length ? curves[curve] : linear
    }
}
