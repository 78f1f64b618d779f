#pragma once

#include <QEasingCurve>

// The timing curves of the overlay's animations, as cubic Bézier curves from (0, 0) to (1, 1):
// ease-in-ease-out (0.42, 0, 0.58, 1), ease-out (0, 0, 0.58, 1), ease-in (0.42, 0, 1, 1).
enum class TimingCurve {
    Linear = 1,
    EaseInEaseOut,
    EaseOut,
    EaseIn,
};

QEasingCurve easingCurve(TimingCurve curve);

// How a change runs: over `duration` seconds along the curve; a duration of 0 applies it at once.
struct OverlayAnimation {
    double duration = 0;
    TimingCurve curve = TimingCurve::EaseInEaseOut;

    bool isAnimated() const { return duration > 0; }
    int milliseconds() const;
};
