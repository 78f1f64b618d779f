#pragma once

#include "app/TypingOrder.h"
#include "base/WorkItem.h"

#include <chrono>
#include <memory>

class TencentRealtimeV2LiveRecognizer;

// One press of the general-mode key (or the middle button), from key down until its key is up
// and its text has gone to the result chain (or it ended without one). It owns what the press
// has: when it went down, its place in the typing order, its stream, its recording limit and the
// step that makes it a dictation.
//
// Until it is DictationLimits::ShortestPress long it is Pending: the microphone runs, its audio
// kept on this machine (the stream's capture), but no session is opened, no sound played and
// nothing shown; a release then is too short, another key joining it a shortcut of the focused
// application. Then it is a dictation: the session opens and sends the audio from the key press
// on, and the overlay listens.
//
// Times come from the caller (the key event's time, when it has one), never from a clock read
// here. Main thread, as the coordinator that owns it.
class DictationPress {
public:
    using Clock = std::chrono::steady_clock;

    enum class State {
        Invalid = 0,
        Pending,      // held, not yet a dictation
        Listening,    // held, a dictation: the session streams, the overlay listens
        LimitReached, // held, its stream stopped by the recording limit: the key up only ends it
        Spent,        // held, nothing more comes of it (no signed-in user, its stream failed)
        Finishing,    // up: its final text is on its way
        Over,         // up, or ended without a result: nothing more comes of it
    };
    enum class Trigger { Invalid = 0, Key, MiddleButton };

    DictationPress(Trigger trigger, Clock::time_point pressedAt, TypingOrder::Ticket ticket);
    // Cancels its pending steps.
    ~DictationPress();
    DictationPress(const DictationPress&) = delete;
    DictationPress& operator=(const DictationPress&) = delete;

    State state() const { return m_state; }
    Trigger trigger() const { return m_trigger; }
    bool isHeld() const;
    // The overlay, the sound and the toasts are its: it has been a dictation.
    bool isDictation() const;
    // Its final text is still to come.
    bool awaitsText() const;

    Clock::duration heldFor(Clock::time_point now) const { return now - m_pressedAt; }
    bool isWithinGrace(Clock::time_point now) const;
    bool isTooShort(Clock::time_point now) const;
    // How long from now until it is long enough to be a dictation (zero once it is).
    std::chrono::milliseconds untilDictation(Clock::time_point now) const;

    // Its steps: the one that makes it a dictation, and the recording limit.
    void setDictationStep(WorkItemPtr step);
    void setLimit(WorkItemPtr limit);
    bool isLimitPending() const;

    // The transitions; each answers false, changing nothing, where the state does not allow it.
    bool becomeDictation(); // Pending → Listening
    bool reachLimit();      // Listening → LimitReached
    bool release();         // Listening → Finishing; any other held state → Over
    // Nothing more comes of it: held → Spent (LimitReached stays, for its key up), up → Over; its
    // steps are cancelled.
    void spend();
    // Ended without a result: → Over, its stream torn down and let go, its steps cancelled.
    void end();

    // Its place in the typing order, handed to whoever types or drops it (0 once handed).
    TypingOrder::Ticket takeTicket() { return std::exchange(m_ticket, 0); }
    // Its stream, made once the press exists (its callbacks know the press); none without a
    // signed-in user.
    void setStream(std::shared_ptr<TencentRealtimeV2LiveRecognizer> stream) { m_stream = std::move(stream); }
    const std::shared_ptr<TencentRealtimeV2LiveRecognizer>& stream() const { return m_stream; }
    // The overlay's generation while it is this dictation's.
    quint64 generation = 0;

private:
    void cancelSteps();

    const Trigger m_trigger;
    const Clock::time_point m_pressedAt;
    TypingOrder::Ticket m_ticket;
    std::shared_ptr<TencentRealtimeV2LiveRecognizer> m_stream;
    WorkItemPtr m_dictationStep;
    WorkItemPtr m_limit;
    State m_state = State::Pending;
};
