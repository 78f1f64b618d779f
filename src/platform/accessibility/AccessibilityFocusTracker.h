#pragma once

#include "platform/accessibility/AccessibilityElement.h"

#include <QByteArray>
#include <QHash>

#include <memory>
#include <optional>

struct _AtspiAccessible;
struct _AtspiEventListener;

// The element that last gained the keyboard focus in each application on the accessibility bus,
// as the bus's focus events name it ("object:state-changed:focused", "focus:"), so that the
// focused element is known without a search of the application's tree, which bridges without
// the Collection interface (Qt's, GTK 4's) answer only by a walk of every element.
//
// libatspi's one thread (the typing thread in the application, AtspiConnection; else the main
// thread): its events come through the GLib context that thread's Qt event loop runs (and during
// any blocking libatspi call, which is why an event is only noted); between events nothing runs. It knows no focus that moved before start().
//
// libatspi caches each object an event names for as long as its application is on the bus; after
// each event the objects of that application that only the cache holds go, so that controls that
// gained the focus and were destroyed are not kept for the program's life.
class AccessibilityFocusTracker {
public:
    AccessibilityFocusTracker();
    ~AccessibilityFocusTracker();
    AccessibilityFocusTracker(const AccessibilityFocusTracker&) = delete;
    AccessibilityFocusTracker& operator=(const AccessibilityFocusTracker&) = delete;

    // Starts listening, once; false where libatspi has not reached the accessibility bus, which
    // it tries once per process (AtspiConnection).
    bool start();

    // The element of that application that last gained the focus, when it still has it (asked
    // afresh) and is editable, with the application's messaging time-out.
    std::optional<AccessibilityElement> focusedElement(const AccessibilityElement& application) const;
    // The same also after it lost the focus: while another client holds the keyboard grabbed,
    // GTK calls its focused field unfocused, and the focus comes back to it when the grab ends.
    std::optional<AccessibilityElement> lastFocusedElement(const AccessibilityElement& application) const;

private:
    std::optional<AccessibilityElement> lastGained(const AccessibilityElement& application, bool stillFocused) const;
    static void noteEvent(struct _AtspiEvent* event, void* tracker);

    std::unique_ptr<_AtspiEventListener, void (*)(void*)> m_listener;
    // By the application's bus name; each holds a reference.
    QHash<QByteArray, std::shared_ptr<_AtspiAccessible>> m_lastFocused;
};
