#pragma once

#include "base/Dispatch.h"

#include <chrono>
#include <functional>

// Runs the action once the interval has passed without a further trigger: a burst of triggers
// runs it once, after the last. Main thread only; a pending run is cancelled with the debouncer.
class Debouncer {
public:
    Debouncer(MainScheduler scheduleOnMain, std::chrono::milliseconds interval, std::function<void()> action);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void trigger();

private:
    MainScheduler m_scheduleOnMain;
    std::chrono::milliseconds m_interval;
    std::function<void()> m_action;
    WorkItemPtr m_pending;
};
