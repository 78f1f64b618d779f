/*
 * Clamps a duration before converting it, so the conversions to integers stay in range.
 */
#include "OverlayDuration.h"

#include <algorithm>
#include <cmath>

namespace OverlayDuration {

double clamped(double seconds, double longestSeconds)
{
    // NaN is tested first because std::clamp cannot order it and would not turn it into 0.
    return std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, longestSeconds);
}

std::chrono::milliseconds delay(double seconds)
{
    const double longest = std::chrono::duration<double>(LongestDelay).count();
    return std::chrono::milliseconds(std::llround(clamped(seconds, longest) * 1000));
}

long long wholeSeconds(double seconds)
{
    return static_cast<long long>(clamped(seconds, LongestShownSeconds));
}

} // namespace OverlayDuration
