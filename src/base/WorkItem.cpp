/*
 * Runs a block unless it is cancelled first, and tells whoever registered a hook about the
 * cancellation.
 */
#include "WorkItem.h"

#include <utility>

WorkItem::WorkItem(std::function<void()> block)
    : m_block(std::move(block))
{
}

std::shared_ptr<WorkItem> WorkItem::create(std::function<void()> block)
{
    return std::make_shared<WorkItem>(std::move(block));
}

void WorkItem::perform()
{
    if (!m_cancelled.load(std::memory_order_acquire) && m_block)
        m_block();
}

void WorkItem::cancel()
{
    std::function<void()> hook;
    {
        // Flag and hook change under one lock, so a concurrent onCancel() either stores its hook
        // before the exchange or sees the flag and runs the hook itself.
        std::lock_guard lock(m_hookMutex);
        m_cancelled.store(true, std::memory_order_release);
        hook = std::exchange(m_onCancel, nullptr);
    }
    // Called without the lock, so the hook may call back into this item without deadlocking.
    if (hook)
        hook();
}

void WorkItem::onCancel(std::function<void()> hook)
{
    {
        std::lock_guard lock(m_hookMutex);
        if (!m_cancelled.load(std::memory_order_acquire)) {
            m_onCancel = std::move(hook);
            return;
        }
    }
    hook();
}

bool WorkItem::isCancelled() const
{
    return m_cancelled.load(std::memory_order_acquire);
}
