import QtQuick

// A number animation that a model asks for: run() takes the target's property from `from` to
// `to` over `ms` milliseconds along a TimingCurve, or sets it at once for 0 ms.
NumberAnimation {
    id: animation

    easing.type: Easing.Bezier

    function run(start: real, end: real, ms: int, curve: int) {
        stop()
        if (ms <= 0) {
            target[property] = end
            return
        }
        from = start
        to = end
        duration = ms
        easing.bezierCurve = Curves.bezier(curve)
        restart()
    }
}
