#pragma once

#include "base/Dispatch.h"
#include "util/DictationLimits.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>

// The order in which results are typed: the order of the presses that made them, whatever order
// their texts come in (a slow engine's final, a rewrite, a translation), and never while a hot key
// is held (the keys posted to type would mix with the user's): a text that is due waits until the
// keys are up, at most HeldKeysWait.
//
// A press takes its place with take(); its result comes with deliver() (the typing itself) or
// drop() (nothing to type). A place's typing runs once every earlier place has been typed or
// dropped.
//
// Main thread only, as the coordinator that owns it; the typing runs there, inside deliver(),
// drop() and keysReleased() or when the wait ends.
class TypingOrder {
public:
    using Ticket = quint64;
    struct Dependencies {
        std::function<bool()> keysHeld; // a hot key is down now
        MainScheduler scheduleOnMain;   // the bound of the wait for the keys
    };
    static constexpr std::chrono::seconds HeldKeysWait = DictationLimits::HeldKeysWait;

    explicit TypingOrder(Dependencies dependencies);
    ~TypingOrder();
    TypingOrder(const TypingOrder&) = delete;
    TypingOrder& operator=(const TypingOrder&) = delete;

    Ticket take();
    // The typing of that place; runs at once when its turn has come and no key is held.
    void deliver(Ticket ticket, std::function<void()> type);
    void drop(Ticket ticket);
    // A hot key went up: what is due is typed.
    void keysReleased();

    // Places taken and not yet typed or dropped.
    qsizetype waiting() const { return qsizetype(m_places.size()); }

private:
    void flush();

    Dependencies m_dependencies;
    Ticket m_last = 0;
    std::map<Ticket, std::function<void()>> m_places; // empty function: not delivered yet
    WorkItemPtr m_heldWait;   // armed while a due text waits for the keys
    bool m_heldWaitOver = false;
    bool m_flushing = false;
};
