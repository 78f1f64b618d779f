/*
 * Holds one function that supplies the overlay and asks it at each request; until one is
 * registered, the answer is null.
 */
#include "DictationOverlay.h"

namespace {

std::function<DictationOverlay*()>& provider()
{
    static std::function<DictationOverlay*()> registered; // main thread only
    return registered;
}

} // namespace

void DictationOverlay::setProvider(std::function<DictationOverlay*()> newProvider)
{
    provider() = std::move(newProvider);
}

DictationOverlay* DictationOverlay::shared()
{
    return provider() ? provider()() : nullptr;
}
