#pragma once

#include <chrono>
#include <limits>

// Durations in seconds that the overlay's callers hand it (a toast's time on screen, a long
// recording's length), brought into the range they are used in before any conversion: NaN and
// anything below zero count as zero, anything beyond the longest as the longest. Pure functions.
namespace OverlayDuration {

// The most a timer of the overlay waits: the most milliseconds a Qt timer takes (24.8 days).
constexpr std::chrono::milliseconds LongestDelay{std::numeric_limits<int>::max()};
// The most whole seconds a time label shows: 2^53, the last of a run of exact doubles.
constexpr double LongestShownSeconds = 9007199254740992.0;

double clamped(double seconds, double longestSeconds);
// Rounded to the millisecond, 0 to LongestDelay.
std::chrono::milliseconds delay(double seconds);
// Truncated toward zero, 0 to LongestShownSeconds.
long long wholeSeconds(double seconds);

} // namespace OverlayDuration
