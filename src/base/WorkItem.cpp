#include "WorkItem.h"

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
    m_cancelled.store(true, std::memory_order_release);
}

bool WorkItem::isCancelled() const
{
    return m_cancelled.load(std::memory_order_acquire);
}
