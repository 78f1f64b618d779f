/*
 * Reads and writes the overlay's anchor as text; a missing key reaches anchorPointFromRawValue as
 * an empty string.
 */
#include "OverlayPosition.h"

#include "util/SettingsManager.h"

namespace OverlayPosition {

std::optional<AnchorPoint> stored()
{
    return anchorPointFromRawValue(SettingsManager::defaults().string(Key).value_or(QString()));
}

void store(AnchorPoint anchor)
{
    SettingsManager::set(SettingsStore::Value(rawValue(anchor)), Key);
}

} // namespace OverlayPosition
