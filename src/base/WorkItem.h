#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// A block of work that can be cancelled before it runs. Cancelling is safe from any thread;
// a work item cancelled before perform() never runs its block.
class WorkItem {
public:
    explicit WorkItem(std::function<void()> block);

    static std::shared_ptr<WorkItem> create(std::function<void()> block);

    void perform();
    void cancel();
    bool isCancelled() const;
    // Runs once when the item is cancelled, on the cancelling thread (at once when it already is):
    // whoever keeps the item for later lets it go then.
    void onCancel(std::function<void()> hook);

private:
    std::function<void()> m_block;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_hookMutex; // guards m_onCancel
    std::function<void()> m_onCancel;
};

using WorkItemPtr = std::shared_ptr<WorkItem>;
