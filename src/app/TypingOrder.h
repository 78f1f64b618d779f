#pragma once

#include "base/Dispatch.h"
#include "util/DictationLimits.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

// The order in which results are typed: the order of the presses that made them, whatever order
// their texts come in (a slow engine's final, a rewrite, a translation), and never while a hot key
// is held (the keys posted to type would mix with the user's): a text that is due waits until the
// keys are up, at most HeldKeysWait.
//
// A press takes its place with take(); its result comes with deliver() (the typing itself) or
// drop() (nothing to type). A place's typing starts once every earlier place's typing has
// finished or the place was dropped; a typing runs on the typing thread and says when it is over.
//
// Main thread only, as the coordinator that owns it; a typing starts there, inside deliver(),
// drop(), keysReleased(), the end of the one before it or when the wait ends.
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

    // Starts the typing and calls `finished` on the main thread once it is over (at once or later).
    using Typing = std::function<void(std::function<void()> finished)>;

    Ticket take();
    // The typing of that place; starts at once when its turn has come and no key is held.
    void deliver(Ticket ticket, Typing type);
    void drop(Ticket ticket);
    // A hot key went up: what is due is typed.
    void keysReleased();

    // Places taken and not yet typed or dropped, the one being typed included.
    qsizetype waiting() const { return qsizetype(m_places.size()) + (m_typing ? 1 : 0); }

private:
    void flush();

    Dependencies m_dependencies;
    Ticket m_last = 0;
    std::map<Ticket, Typing> m_places; // empty function: not delivered yet
    bool m_typing = false;   // a typing has started and not finished
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // a typing's end holds it weakly
    WorkItemPtr m_heldWait;   // armed while a due text waits for the keys
    bool m_heldWaitOver = false;
    bool m_flushing = false;
};
