/*
 * Converts the overlay's frame to the tutorial view's coordinates and derives the spotlight and
 * the scanning path from it.
 */
#include "TutorialGeometry.h"

#include <algorithm>

namespace TutorialGeometry {

namespace {

constexpr double kHoleMargin = 12;

} // namespace

// On a 1920 × 1080 screen at the origin, a frame at (100, 50) sized 400 × 60 has its top at 110,
// giving y = 1080 − 110 = 970.
QRectF viewFrame(const QRectF& overlayFrame, const QRectF& screenFrame)
{
    return QRectF(overlayFrame.x() - screenFrame.x(),
                  (screenFrame.y() + screenFrame.height()) - (overlayFrame.y() + overlayFrame.height()),
                  overlayFrame.width(), overlayFrame.height());
}

QRectF spotlightHole(const QRectF& frame)
{
    return frame.adjusted(-kHoleMargin, -kHoleMargin, kHoleMargin, kHoleMargin);
}

QPointF target(const QRectF& frame, const QSizeF& viewSize)
{
    const QPointF centre = frame.center();
    // The inner maximum keeps the upper bound from falling below zero, since std::clamp is
    // undefined for reversed bounds.
    return QPointF(std::clamp(centre.x(), 0.0, std::max(0.0, viewSize.width())),
                   std::clamp(centre.y(), 0.0, std::max(0.0, viewSize.height())));
}

QPointF scanningCentre(double progress, const QRectF& frame, const QSizeF& viewSize)
{
    // From (400, 300) to a target at (600, 100), progress 0.5 gives (500, 200).
    const QPointF start(viewSize.width() / 2, viewSize.height() / 2);
    return start + (target(frame, viewSize) - start) * progress;
}

} // namespace TutorialGeometry
