#pragma once

#include <QRect>
#include <QRectF>

// Between the overlay's coordinates (points, origin bottom left, y up, y = 0 at the primary
// screen's bottom edge) and Qt's global ones (origin top left, y down). primaryBottom is the
// Qt y of the primary screen's bottom edge (its geometry's y plus its height). Pure functions.
namespace OverlayCoordinates {

// Windows sit on whole pixels: each edge is rounded to the nearest one, so a frame that falls
// on half a point comes back off by exactly 0.5 and never looks drifted.
QRect toQt(const QRectF& frame, int primaryBottom);
QRectF fromQt(const QRectF& rect, int primaryBottom);

// primaryBottom of the running application's primary screen; 0 without one.
int primaryBottom();

} // namespace OverlayCoordinates
