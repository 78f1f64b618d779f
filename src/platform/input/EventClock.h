#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

// Places the X server's event times (milliseconds on the server's own clock, 32 bits that wrap)
// on this process's steady clock, so that a press is as long as the server saw it held, however
// late it was read. The offset between the two clocks is the smallest one seen (no event is read
// before it happened): first at a round trip when the connection is made, then by every event.
// One thread.
class EventClock {
public:
    using Clock = std::chrono::steady_clock;

    // An event of server time `serverTime`, read at `readAt`: when it happened here.
    Clock::time_point place(quint32 serverTime, Clock::time_point readAt);

private:
    std::optional<qint64> m_last;                // the latest server time, unwrapped
    std::optional<Clock::duration> m_offset;     // local minus server
};
