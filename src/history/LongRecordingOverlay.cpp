/*
 * Keeps one process-wide function that finds the overlay and runs it afresh on every lookup,
 * giving null while none is set.
 */
#include "LongRecordingOverlay.h"

namespace {

std::function<LongRecordingOverlay*()>& provider()
{
    static std::function<LongRecordingOverlay*()> registered; // main thread only
    return registered;
}

} // namespace

void LongRecordingOverlay::setProvider(std::function<LongRecordingOverlay*()> newProvider)
{
    provider() = std::move(newProvider);
}

LongRecordingOverlay* LongRecordingOverlay::shared()
{
    return provider() ? provider()() : nullptr;
}
