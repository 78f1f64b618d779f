#pragma once

#include "app/TypingOrder.h"
#include "base/WorkItem.h"

#include <chrono>
#include <memory>

class TencentRealtimeV2LiveRecognizer;

// One press of the general-mode key, from key down until its text goes to the result chain (or
// it ends without one). For Grace after key down the press may still turn out to be a shortcut of
// the focused application (another key or button going down ends it so): the microphone already
// runs, its audio kept on this machine, but no session is opened, no sound played, no toast shown
// and the overlay is left as it is. After the grace it is a dictation: the session opens and
// sends the audio from the key press on, the overlay listens.
//
// A dictation whose key went up keeps its session until its final text (or its limit), while the
// next press starts its own; their texts are typed in the order of the presses (TypingOrder).
//
// Main thread, as the coordinator that owns it.
struct LiveDictation {
    static constexpr std::chrono::milliseconds Grace{300};

    std::shared_ptr<TencentRealtimeV2LiveRecognizer> recognizer; // none without a signed-in user
    TypingOrder::Ticket ticket = 0;
    quint64 generation = 0;   // the overlay's while it is this dictation's, from the end of the grace
    WorkItemPtr grace;        // pending until the press is known to be a dictation
    bool isDictation = false; // the grace is over: the session, the overlay, the sound and toasts are its
    bool isStopped = false;   // key up or the limit: its final text is on its way
};
