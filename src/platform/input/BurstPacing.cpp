/*
 * Decides after each read whether the next one waits, from the start times of the last two reads
 * that found events.
 */
#include "BurstPacing.h"

BurstPacing::BurstPacing(std::chrono::milliseconds interval)
    : m_interval(interval)
{
}

bool BurstPacing::pauseAfterRead(bool foundEvents, Clock::time_point start)
{
    if (!foundEvents) {
        m_pausing = false;
        return false;
    }
    const auto& [latest, before] = m_lastFound;
    const bool third = latest && before && start - *latest < m_interval && *latest - *before < m_interval;
    const bool machineClose = latest && start - *latest < NoHandCloser;
    // `latest` and `before` refer into m_lastFound, so both tests must come before this
    // assignment. With a 10 ms interval, finds at 0, 6 and 12 ms start pausing at the third.
    m_lastFound = {start, latest};
    m_pausing = m_pausing || third || machineClose;
    return m_pausing;
}
