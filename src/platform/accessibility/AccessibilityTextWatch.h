#pragma once

#include "platform/accessibility/InsertionRecord.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class AccessibilityElement;
struct _AtspiEventListener;

// The texts that applications on the accessibility bus report inserted into their elements
// ("object:text-changed:insert"), so that a paste can be seen to have arrived where the keys
// went. The events come on libatspi's one thread (AtspiConnection), through the GLib context its
// Qt event loop runs; the questions may be asked on any thread (a paste's end is watched on another).
// What is kept is InsertionRecord's. After each event the objects of that application that only
// libatspi's cache holds go (AtspiConnection::forgetUnheldObjects), as the focus tracker's do.
class AccessibilityTextWatch {
public:
    // A point in the stream of insertions, from which they count.
    using Mark = InsertionRecord::Mark;

    AccessibilityTextWatch();
    ~AccessibilityTextWatch();
    AccessibilityTextWatch(const AccessibilityTextWatch&) = delete;
    AccessibilityTextWatch& operator=(const AccessibilityTextWatch&) = delete;

    // Starts listening, once; false where libatspi has not reached the accessibility bus.
    bool start();

    Mark mark() const;
    // Whether the insertions the application has reported since the mark, taken together, hold the
    // text (a toolkit may insert a long one in pieces).
    bool hasShown(const QByteArray& application, Mark since, const QString& text) const;
    // hasShown() for the element's application, from now on, to be asked later; the watch must
    // outlive it.
    std::function<bool()> shownCheck(const AccessibilityElement& application, const QString& text) const;

private:
    static void noteEvent(struct _AtspiEvent* event, void* watch);

    std::unique_ptr<_AtspiEventListener, void (*)(void*)> m_listener;
    mutable std::mutex m_mutex; // guards m_record
    InsertionRecord m_record;
};
