#pragma once

#include <QString>

#include <optional>

// The six places of a screen's visible frame where the overlay sits, 5 points in from the edges
// they touch. Stored by their raw values (OverlayPosition).
enum class AnchorPoint {
    TopLeft = 1,
    TopCenter,
    TopRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

// "top_left", "top_center", "top_right", "bottom_left", "bottom_center", "bottom_right".
QString rawValue(AnchorPoint anchor);
// The anchor of a stored position name; nothing for any other text.
std::optional<AnchorPoint> anchorPointFromRawValue(const QString& rawValue);
// The anchor a position choice stands for: bottom centre for a name that is not one of the six.
AnchorPoint anchorPointForPosition(const QString& position);

bool isTop(AnchorPoint anchor);
bool isLeft(AnchorPoint anchor);
bool isRight(AnchorPoint anchor);
