#pragma once

#include "base/Dispatch.h"

#include <chrono>
#include <vector>

// A manual clock behind a MainScheduler seam: scheduled blocks run only when the test advances
// the time, in the order they fall due (blocks due together in the order they were scheduled),
// blocks they schedule included. Main thread only.
class ManualScheduler {
public:
    // The seam to hand to the code under test; valid while this clock lives.
    MainScheduler scheduler();

    // Moves the time forward, running every block that falls due by then.
    void advance(std::chrono::milliseconds duration);
    std::chrono::milliseconds now() const { return m_now; }
    // Blocks still waiting and not cancelled.
    int pendingCount() const;

private:
    struct Entry {
        std::chrono::milliseconds due;
        long sequence;
        WorkItemPtr item;
    };

    std::chrono::milliseconds m_now{0};
    long m_sequence = 0;
    std::vector<Entry> m_entries;
};
