/*
 * Builds a repeating timer out of one-shot blocks, each scheduling its successor. The blocks hold
 * the shared state weakly, so once the timer releases it the chain stops.
 */
#include "RepeatingTimer.h"

struct RepeatingTimer::State {
    MainScheduler scheduler;
    std::chrono::milliseconds period;
    std::function<void()> tick;
    WorkItemPtr next;
};

RepeatingTimer::RepeatingTimer(MainScheduler scheduler, std::chrono::milliseconds period, std::function<void()> tick)
    : m_state(std::make_shared<State>(State{std::move(scheduler), period, std::move(tick), nullptr}))
{
    scheduleNext(m_state);
}

RepeatingTimer::~RepeatingTimer()
{
    invalidate();
}

void RepeatingTimer::invalidate()
{
    if (m_state && m_state->next)
        m_state->next->cancel();
    m_state.reset();
}

void RepeatingTimer::scheduleNext(const std::shared_ptr<State>& state)
{
    state->next = state->scheduler(state->period, [weak = std::weak_ptr<State>(state)] {
        // Keeps the state alive until the block returns, even if the tick destroys the timer.
        const std::shared_ptr<State> alive = weak.lock();
        if (!alive)
            return;
        // With the successor already stored, invalidate() called from the tick can cancel it.
        scheduleNext(alive);
        const std::function<void()> tick = alive->tick; // the tick may end the timer
        tick();
    });
}
