/*
 * Runs blocks one at a time on a single worker thread. Immediate blocks wait in a FIFO and delayed
 * ones in a heap ordered by due time; the worker moves due blocks to the end of the FIFO and runs
 * them from its front. One mutex guards both containers and the stop flag, and is released while a
 * block runs.
 */
#include "SerialQueue.h"

#include <QSemaphore>

#include <algorithm>

#include <pthread.h>

namespace {

struct Later {
    template <typename T>
    bool operator()(const T& a, const T& b) const
    {
        // Standard heaps keep the greatest element in front, so "later" as the ordering puts the
        // earliest there; order keeps equal due times in call order.
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
};

} // namespace

SerialQueue::SerialQueue(const QString& label)
    : m_label(label)
    , m_thread([this] { run(); })
{
    // Thread names are limited to 15 bytes; the label's tail tells most.
    const QByteArray name = label.toUtf8().right(15);
    pthread_setname_np(m_thread.native_handle(), name.constData());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

QString SerialQueue::label() const
{
    return m_label;
}

void SerialQueue::async(std::function<void()> block)
{
    bool wasIdle;
    {
        std::lock_guard lock(m_mutex);
        wasIdle = m_ready.empty();
        m_ready.push_back(std::move(block));
    }
    // The worker only sleeps when nothing is ready, so only then does it need waking.
    if (wasIdle)
        m_wake.notify_one();
}

void SerialQueue::asyncAfter(std::chrono::milliseconds delay, std::function<void()> block)
{
    {
        std::lock_guard lock(m_mutex);
        m_delayed.push_back(Delayed{Clock::now() + delay, m_nextOrder++, std::move(block)});
        std::push_heap(m_delayed.begin(), m_delayed.end(), Later{});
    }
    // Always wakes the worker, since the new block may be due before the one it is waiting for.
    m_wake.notify_one();
}

void SerialQueue::asyncAfter(std::chrono::milliseconds delay, WorkItemPtr item)
{
    asyncAfter(delay, [item = std::move(item)] { item->perform(); });
}

void SerialQueue::sync(const std::function<void()>& block)
{
    // Waiting here on the worker itself would deadlock, so the block runs at once, ahead of
    // anything queued.
    if (isCurrent()) {
        block();
        return;
    }
    QSemaphore done;
    async([&] {
        block();
        done.release();
    });
    done.acquire();
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_threadId.load();
}

void SerialQueue::run()
{
    m_threadId = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto now = Clock::now();
        while (!m_delayed.empty() && m_delayed.front().due <= now) {
            std::pop_heap(m_delayed.begin(), m_delayed.end(), Later{});
            m_ready.push_back(std::move(m_delayed.back().block));
            m_delayed.pop_back();
        }
        if (!m_ready.empty()) {
            std::function<void()> block = std::move(m_ready.front());
            m_ready.pop_front();
            // Unlocked so the block can itself queue more work here.
            lock.unlock();
            block();
            block = nullptr; // release what it captured outside the lock
            lock.lock();
            continue;
        }
        // Reached only when nothing is ready: queued blocks still run before the thread ends,
        // while delayed ones not yet due are dropped.
        if (m_stopping)
            return;
        if (m_delayed.empty())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, m_delayed.front().due);
    }
}
