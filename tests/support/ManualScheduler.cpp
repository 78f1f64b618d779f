/*
 * Keeps scheduled blocks in an unsorted list and runs them by due time as the clock is moved.
 * Cancelled items stay listed until they fall due, so pendingCount() filters them out.
 */
#include "support/ManualScheduler.h"

#include <algorithm>

MainScheduler ManualScheduler::scheduler()
{
    return [this](std::chrono::milliseconds delay, std::function<void()> block) {
        WorkItemPtr item = WorkItem::create(std::move(block));
        m_entries.push_back({m_now + delay, m_sequence++, item});
        return item;
    };
}

void ManualScheduler::advance(std::chrono::milliseconds duration)
{
    const std::chrono::milliseconds target = m_now + duration;
    for (;;) {
        const auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == m_entries.end() || next->due > target)
            break;
        // Copied and erased first, because the block may schedule more and invalidate the
        // iterator.
        const Entry entry = *next;
        m_entries.erase(next);
        // A block due at 100 that schedules another 50 later gets it at 150, still within
        // advance(200).
        m_now = entry.due;
        entry.item->perform();
    }
    m_now = target;
}

int ManualScheduler::pendingCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.item->isCancelled(); }));
}
