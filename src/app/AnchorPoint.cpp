/*
 * Maps the overlay's anchor points to their stored names and back, and tells which screen edges an
 * anchor touches. Both directions search the one table, so a name written by rawValue() is read
 * back as the same anchor.
 */
#include "AnchorPoint.h"

#include <array>

namespace {

struct Names {
    AnchorPoint anchor;
    const char* rawValue;
};

// The order matters to namesOf(), which falls back on index 4, the bottom_center row; keep that
// index in step when adding or moving rows.
constexpr std::array<Names, 6> names{{
    {AnchorPoint::TopLeft, "top_left"},
    {AnchorPoint::TopCenter, "top_center"},
    {AnchorPoint::TopRight, "top_right"},
    {AnchorPoint::BottomLeft, "bottom_left"},
    {AnchorPoint::BottomCenter, "bottom_center"},
    {AnchorPoint::BottomRight, "bottom_right"},
}};

const Names& namesOf(AnchorPoint anchor)
{
    for (const Names& entry : names) {
        if (entry.anchor == anchor)
            return entry;
    }
    // Reached only for a value outside the enumeration, such as a cast integer.
    return names[4];
}

} // namespace

QString rawValue(AnchorPoint anchor)
{
    return QString::fromLatin1(namesOf(anchor).rawValue);
}

std::optional<AnchorPoint> anchorPointFromRawValue(const QString& rawValue)
{
    // The match is exact, case included: "Top_Left" finds nothing.
    for (const Names& entry : names) {
        if (rawValue == QLatin1String(entry.rawValue))
            return entry.anchor;
    }
    return std::nullopt;
}

AnchorPoint anchorPointForPosition(const QString& position)
{
    return anchorPointFromRawValue(position).value_or(AnchorPoint::BottomCenter);
}

bool isTop(AnchorPoint anchor)
{
    return anchor == AnchorPoint::TopLeft || anchor == AnchorPoint::TopCenter || anchor == AnchorPoint::TopRight;
}

// A centre anchor is neither left nor right, so !isLeft() does not mean isRight().
bool isLeft(AnchorPoint anchor)
{
    return anchor == AnchorPoint::TopLeft || anchor == AnchorPoint::BottomLeft;
}

bool isRight(AnchorPoint anchor)
{
    return anchor == AnchorPoint::TopRight || anchor == AnchorPoint::BottomRight;
}
