/*
 * Works out positions from an anchor, a size and a visible frame, and the reverse, the anchor from
 * a panel's position. toastOrigin() builds on origin(), taking the large box's place as its
 * reference whatever size the panel has at the moment.
 */
#include "OverlayPlacement.h"

#include "ui/overlay/WindowStyle.h"

#include <algorithm>

namespace OverlayPlacement {

QPointF origin(AnchorPoint anchor, const QSizeF& size, const QRectF& visibleFrame)
{
    const QRectF& v = visibleFrame;
    // In a visible frame from 0 to 1920, a width of 75 gives 5 at the left, 1840 at the right and
    // 922.5 in the centre.
    const double x = isLeft(anchor) ? v.left() + Margin
        : isRight(anchor)           ? v.right() - size.width() - Margin
                                    : v.center().x() - size.width() / 2;
    // Bottom-up coordinates: QRectF's top() is the frame's minimum y, bottom() its maximum.
    const double y = isTop(anchor) ? v.bottom() - size.height() - Margin : v.top() + Margin;
    return {x, y};
}

AnchorPoint nearestAnchor(const QRectF& frame, const QRectF& visibleFrame)
{
    // Guards the divisions below.
    if (visibleFrame.width() <= 0 || visibleFrame.height() <= 0)
        return AnchorPoint::BottomCenter;
    // A centre outside the visible frame gives a share below 0 or above 1 and still lands in an
    // outer column or row.
    const double rx = (frame.center().x() - visibleFrame.left()) / visibleFrame.width();
    const double ry = (frame.center().y() - visibleFrame.top()) / visibleFrame.height();
    const int column = rx < 1.0 / 3 ? 0 : rx < 2.0 / 3 ? 1 : 2;
    static constexpr AnchorPoint bottom[] = {AnchorPoint::BottomLeft, AnchorPoint::BottomCenter, AnchorPoint::BottomRight};
    static constexpr AnchorPoint top[] = {AnchorPoint::TopLeft, AnchorPoint::TopCenter, AnchorPoint::TopRight};
    return ry <= 0.5 ? bottom[column] : top[column];
}

std::optional<OverlayScreen> screenContaining(const QList<OverlayScreen>& screens, const QPointF& point)
{
    for (const OverlayScreen& screen : screens) {
        const QRectF& f = screen.frame;
        // Half-open ranges give a point on the edge shared by two adjoining screens to just one of
        // them: with screens meeting at x = 1920, that x belongs to the right one.
        if (point.x() >= f.left() && point.x() < f.right() && point.y() > f.top() && point.y() <= f.bottom())
            return screen;
    }
    return std::nullopt;
}

QRectF keepingAnchoredEdge(AnchorPoint anchor, const QRectF& frame, const QSizeF& size)
{
    // At a right anchor, a frame from 1840 to 1915 that grows to a width of 100 starts at 1815,
    // its right edge unmoved.
    const double x = isLeft(anchor) ? frame.left()
        : isRight(anchor)           ? frame.right() - size.width()
                                    : frame.center().x() - size.width() / 2;
    const double y = isTop(anchor) ? frame.bottom() - size.height() : frame.top();
    return {QPointF(x, y), size};
}

QPointF toastOrigin(AnchorPoint anchor, const QSizeF& toastSize, const QRectF& visibleFrame)
{
    const QSizeF box = WindowStyle::large().size;
    const QPointF boxOrigin = origin(anchor, box, visibleFrame);
    const double x = boxOrigin.x() + box.width() / 2 - toastSize.width() / 2;
    const double y = isTop(anchor) ? boxOrigin.y() - Margin - toastSize.height() : boxOrigin.y() + box.height() + Margin;
    // Inside the margins; one too wide for them starts at the left one, so its beginning shows.
    const auto inside = [](double at, double length, double low, double high) {
        // A toast 200 wide at the right anchor of a frame from 0 to 1920 would start at 1777.5 and
        // is moved to 1920 - 200 - 5 = 1715. The lower limit is applied last, so it wins when both
        // cannot hold.
        return std::max(low + Margin, std::min(at, high - length - Margin));
    };
    const QRectF& v = visibleFrame;
    return {inside(x, toastSize.width(), v.left(), v.right()), inside(y, toastSize.height(), v.top(), v.bottom())};
}

} // namespace OverlayPlacement
