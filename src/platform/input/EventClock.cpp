#include "EventClock.h"

#include <algorithm>

EventClock::Clock::time_point EventClock::place(quint32 serverTime, Clock::time_point readAt)
{
    // Times come in order, give or take a little: the step from the last one, wrapped to ±24 days.
    const qint64 time = m_last ? *m_last + qint32(serverTime - quint32(*m_last)) : qint64(serverTime);
    m_last = std::max(m_last.value_or(time), time);
    const Clock::duration server = std::chrono::milliseconds(time);
    const Clock::duration offset = readAt.time_since_epoch() - server;
    m_offset = m_offset ? std::min(*m_offset, offset) : offset;
    return Clock::time_point(server + *m_offset);
}
