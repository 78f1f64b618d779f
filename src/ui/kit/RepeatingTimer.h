#pragma once

#include "base/Dispatch.h"

#include <chrono>
#include <functional>
#include <memory>

// A timer that fires every period on a MainScheduler until it is invalidated or destroyed. A tick
// that invalidates the timer ends it; the next tick is scheduled before the block runs, so the
// period does not drift by the block's own time. Main thread only.
class RepeatingTimer {
public:
    RepeatingTimer(MainScheduler scheduler, std::chrono::milliseconds period, std::function<void()> tick);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void invalidate();

private:
    struct State;
    static void scheduleNext(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
