#pragma once

#include <atomic>
#include <functional>
#include <memory>

// A block of work that can be cancelled before it runs. Cancelling is safe from any thread;
// a work item cancelled before perform() never runs its block.
class WorkItem {
public:
    explicit WorkItem(std::function<void()> block);

    static std::shared_ptr<WorkItem> create(std::function<void()> block);

    void perform();
    void cancel();
    bool isCancelled() const;

private:
    std::function<void()> m_block;
    std::atomic<bool> m_cancelled{false};
};

using WorkItemPtr = std::shared_ptr<WorkItem>;
