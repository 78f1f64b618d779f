/*
 * Mirrors rectangles about the primary screen's bottom edge; the origin changes from one
 * horizontal edge to the other, so the height enters both directions.
 */
#include "OverlayCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace OverlayCoordinates {

QRect toQt(const QRectF& frame, int primaryBottom)
{
    // With primaryBottom 1080, a frame at y 5 and 25 high gets the top 1080 - 30 = 1050.
    const double top = primaryBottom - (frame.y() + frame.height());
    return {int(std::lround(frame.x())), int(std::lround(top)), int(std::lround(frame.width())),
            int(std::lround(frame.height()))};
}

QRectF fromQt(const QRectF& rect, int primaryBottom)
{
    return {rect.x(), primaryBottom - (rect.y() + rect.height()), rect.width(), rect.height()};
}

int primaryBottom()
{
    // QRect::bottom() would be one less than this sum.
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

} // namespace OverlayCoordinates
