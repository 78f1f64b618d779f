#pragma once

#include "base/WorkItem.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A labelled thread that runs submitted blocks one at a time, in submission order. It needs no
// application object, so it works before the event loop exists and while the process exits.
// Destroying the queue runs the blocks already submitted (not delayed ones still waiting), then
// stops the thread. All members may be called from any thread.
class SerialQueue {
public:
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString label() const;

    void async(std::function<void()> block);
    void asyncAfter(std::chrono::milliseconds delay, std::function<void()> block);
    void asyncAfter(std::chrono::milliseconds delay, WorkItemPtr item);

    // Runs the block on the queue and waits for it; runs it at once when called on the queue.
    void sync(const std::function<void()>& block);

    bool isCurrent() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Delayed {
        Clock::time_point due;
        quint64 order; // keeps blocks with the same due time in submission order
        std::function<void()> block;
    };

    void run();

    const QString m_label;
    std::mutex m_mutex; // guards everything below except m_thread
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_ready;
    std::vector<Delayed> m_delayed; // a heap, earliest first
    quint64 m_nextOrder = 0;
    bool m_stopping = false;
    std::atomic<std::thread::id> m_threadId; // set by the worker before it runs anything
    std::thread m_thread;
};
