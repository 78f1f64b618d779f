#pragma once

#include "app/AnchorPoint.h"

#include <QString>

#include <optional>

// The overlay's position setting: the raw value of its anchor. Every reader names the key through
// Key; store() is its one writer.
namespace OverlayPosition {

inline const QString Key = QStringLiteral("/vorlin/floating_window/position");
// What a fresh install starts with.
inline const QString Default = QStringLiteral("bottom_center");

// The stored anchor; none when nothing valid is stored.
std::optional<AnchorPoint> stored();
void store(AnchorPoint anchor);

} // namespace OverlayPosition
