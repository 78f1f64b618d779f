/*
 * Tracks one key press from key down to its end as a small state machine, together with its two
 * delayed steps and its recognition stream. A press starts as pending, becomes a dictation, may
 * reach its limit, and finishes or is over. The transitions that can be refused return false and
 * change nothing, so a late timer or a repeated release is harmless to the state. Leaving the held
 * states cancels both steps.
 */
#include "DictationPress.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveRecognizer.h"
#include "util/DictationLimits.h"

DictationPress::DictationPress(Trigger trigger, Clock::time_point pressedAt, TypingOrder::Ticket ticket)
    : m_trigger(trigger), m_pressedAt(pressedAt), m_ticket(ticket)
{
}

DictationPress::~DictationPress()
{
    cancelSteps();
}

bool DictationPress::isHeld() const
{
    switch (m_state) {
    case State::Pending:
    case State::Listening:
    case State::LimitReached:
    case State::Spent:
        return true;
    case State::Finishing:
    case State::Over:
    case State::Invalid:
        break;
    }
    return false;
}

bool DictationPress::isDictation() const
{
    return m_state == State::Listening || m_state == State::LimitReached || m_state == State::Finishing;
}

bool DictationPress::awaitsText() const
{
    // Ticket 0 stands for having no place in the typing order, so no text is awaited.
    return isDictation() && m_ticket != 0;
}

bool DictationPress::isWithinGrace(Clock::time_point now) const
{
    return heldFor(now) < DictationLimits::Grace;
}

bool DictationPress::isTooShort(Clock::time_point now) const
{
    return heldFor(now) < DictationLimits::ShortestPress;
}

std::chrono::milliseconds DictationPress::untilDictation(Clock::time_point now) const
{
    // Rounded up: with 0.2 ms left the wait is 1 ms, where truncation would give 0 and the step
    // could run while isTooShort() still holds. Once the time has passed the difference is
    // negative and becomes 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(DictationLimits::ShortestPress - heldFor(now));
    return std::max(left, std::chrono::milliseconds(0));
}

void DictationPress::setDictationStep(WorkItemPtr step)
{
    // The old step is cancelled before it is replaced, so at most one is pending; passing null
    // just cancels.
    if (m_dictationStep)
        m_dictationStep->cancel();
    m_dictationStep = std::move(step);
}

void DictationPress::setLimit(WorkItemPtr limit)
{
    if (m_limit)
        m_limit->cancel();
    m_limit = std::move(limit);
}

bool DictationPress::isLimitPending() const
{
    return m_limit && !m_limit->isCancelled();
}

bool DictationPress::becomeDictation()
{
    if (m_state != State::Pending)
        return false;
    setDictationStep(nullptr);
    m_state = State::Listening;
    return true;
}

bool DictationPress::reachLimit()
{
    if (m_state != State::Listening)
        return false;
    m_limit.reset(); // spent
    m_state = State::LimitReached;
    return true;
}

bool DictationPress::release()
{
    if (!isHeld())
        return false;
    // Only a listening press goes on to finishing; a pending, spent or limit-reached one is over
    // at once. A second release finds the press no longer held.
    m_state = m_state == State::Listening ? State::Finishing : State::Over;
    cancelSteps();
    return true;
}

void DictationPress::spend()
{
    // A press at its limit keeps that state and so still counts as a dictation; another held press
    // stays held but is spent, and a released one is over.
    if (m_state != State::LimitReached)
        m_state = isHeld() ? State::Spent : State::Over;
    cancelSteps();
}

void DictationPress::end()
{
    m_state = State::Over;
    cancelSteps();
    // The member is emptied before the teardown, so a nested or later end() finds no stream to
    // tear down twice.
    if (const auto stream = std::exchange(m_stream, nullptr))
        stream->teardown(true);
}

void DictationPress::cancelSteps()
{
    setDictationStep(nullptr);
    setLimit(nullptr);
}
