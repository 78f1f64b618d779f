#pragma once

#include <array>
#include <chrono>
#include <optional>

// When a reader of input that comes in bursts reads next. Input is read as it comes, until three
// reads find events, each less than an interval after the one before that found any, or two less
// than a millisecond apart, closer than a keyboard reports a hand's keys: from then on it is read
// once per interval, until such a read finds none. A burst then costs about one wake-up per
// interval instead of one per event, and one more at its end; none of its events waits more than
// an interval. A lone event, or two close together as a hand's typing mostly gives, is read at
// once as before.
class BurstPacing {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds NoHandCloser{1};

    explicit BurstPacing(std::chrono::milliseconds interval);

    std::chrono::milliseconds interval() const { return m_interval; }

    // After each read that woke for input or ended a pause, begun at `start`: whether the next
    // read waits until an interval after `start`.
    bool pauseAfterRead(bool foundEvents, Clock::time_point start);

private:
    std::chrono::milliseconds m_interval;
    std::array<std::optional<Clock::time_point>, 2> m_lastFound; // the latest first
    bool m_pausing = false;
};
