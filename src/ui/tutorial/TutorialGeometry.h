#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the tutorial draws, in its view's coordinates: points, origin at the top left of the main
// screen, which the view covers. Pure functions.
namespace TutorialGeometry {

// The overlay's frame in the view: both frames in the overlay's coordinates (origin bottom left,
// y up); x' = x − screen x, y' = screen top − frame top.
QRectF viewFrame(const QRectF& overlayFrame, const QRectF& screenFrame);
// The dimming's hole and the glow ring: the frame grown by 12 on every side (24 × 24 about its
// point for a frame of no size).
QRectF spotlightHole(const QRectF& frame);
// The point the scanning circle travels to and the ripples and the ring centre on: the frame's
// centre, kept inside the view.
QPointF target(const QRectF& frame, const QSizeF& viewSize);
// The scanning circle's centre: from the view's centre to the target, by progress 0 to 1.
QPointF scanningCentre(double progress, const QRectF& frame, const QSizeF& viewSize);

} // namespace TutorialGeometry
