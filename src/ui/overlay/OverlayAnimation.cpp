/*
 * Turns the overlay's curve names and durations in seconds into Qt's easing curves and whole
 * milliseconds.
 */
#include "OverlayAnimation.h"

#include <QPointF>

#include <cmath>

QEasingCurve easingCurve(TimingCurve curve)
{
    // The arguments are the two control points; the spline starts at (0, 0) and must end at (1,
    // 1).
    const auto bezier = [](QPointF first, QPointF second) {
        QEasingCurve easing(QEasingCurve::BezierSpline);
        easing.addCubicBezierSegment(first, second, QPointF(1, 1));
        return easing;
    };
    switch (curve) {
    case TimingCurve::EaseInEaseOut:
        return bezier({0.42, 0}, {0.58, 1});
    case TimingCurve::EaseOut:
        return bezier({0, 0}, {0.58, 1});
    case TimingCurve::EaseIn:
        return bezier({0.42, 0}, {1, 1});
    case TimingCurve::Linear:
        break;
    }
    return QEasingCurve(QEasingCurve::Linear);
}

int OverlayAnimation::milliseconds() const
{
    // Rounds to the nearest millisecond, so 0.0004 s becomes 0.
    return int(std::lround(duration * 1000));
}
