#include "Debouncer.h"

Debouncer::Debouncer(MainScheduler scheduleOnMain, std::chrono::milliseconds interval, std::function<void()> action)
    : m_scheduleOnMain(std::move(scheduleOnMain)), m_interval(interval), m_action(std::move(action))
{
}

Debouncer::~Debouncer()
{
    if (m_pending)
        m_pending->cancel();
}

void Debouncer::trigger()
{
    if (m_pending)
        m_pending->cancel();
    // The item is cancelled before the debouncer goes, so the action never outlives it.
    m_pending = m_scheduleOnMain(m_interval, [this] { m_action(); });
}
