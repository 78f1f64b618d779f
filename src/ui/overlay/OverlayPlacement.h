#pragma once

#include "app/AnchorPoint.h"
#include "ui/overlay/OverlayScreens.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the overlay and its toasts go, in the overlay's coordinates (OverlayScreens.h). Pure
// functions.
namespace OverlayPlacement {

// Points between the panel and the visible frame's edges that its anchor touches.
constexpr double Margin = 5;

// The origin of a rectangle of that size at the anchor of the visible frame.
QPointF origin(AnchorPoint anchor, const QSizeF& size, const QRectF& visibleFrame);
// The anchor nearest to a frame's centre: left of a third of the width, right from two thirds,
// the bottom row up to half the height inclusive. Bottom centre for an empty visible frame.
AnchorPoint nearestAnchor(const QRectF& frame, const QRectF& visibleFrame);
// The first screen whose frame holds the point, x in [minX, maxX) and y in (minY, maxY].
std::optional<OverlayScreen> screenContaining(const QList<OverlayScreen>& screens, const QPointF& point);
// A frame of the new size that keeps the anchor's corner or edge of the old frame, no margins.
QRectF keepingAnchoredEdge(AnchorPoint anchor, const QRectF& frame, const QSizeF& size);
// A toast centred on the large box (75 x 25) at the anchor: 5 points below it at a top anchor,
// 5 points above it at a bottom one, moved as far as needed to lie within the visible frame's
// margins (at a left or right anchor a wide toast would reach past the screen's edge). A toast
// wider than the margins allow starts at the left one.
QPointF toastOrigin(AnchorPoint anchor, const QSizeF& toastSize, const QRectF& visibleFrame);

} // namespace OverlayPlacement
