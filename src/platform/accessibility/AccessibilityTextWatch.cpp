/*
 * Feeds the text of insertion events into an InsertionRecord and answers questions about it.
 * start() registers the listener, and noteEvent() then adds each reported string under its
 * application's bus name. A caller takes a mark before acting and later asks hasShown() with it,
 * or lets shownCheck() bundle both. The mutex covers the record alone, which lets the questions
 * come from other threads.
 */
#include "AccessibilityTextWatch.h"

#include "platform/accessibility/AccessibilityElement.h"
#include "platform/accessibility/AtspiConnection.h"

#include <atspi/atspi.h>

namespace {

constexpr const char* kInsertEvent = "object:text-changed:insert";

} // namespace

AccessibilityTextWatch::AccessibilityTextWatch()
    : m_listener(nullptr, g_object_unref)
{
}

AccessibilityTextWatch::~AccessibilityTextWatch()
{
    if (m_listener)
        atspi_event_listener_deregister(m_listener.get(), kInsertEvent, nullptr);
}

bool AccessibilityTextWatch::start()
{
    if (m_listener)
        return true;
    if (!AtspiConnection::ensure())
        return false;
    m_listener.reset(atspi_event_listener_new(&AccessibilityTextWatch::noteEvent, this, nullptr));
    GError* error = nullptr;
    if (!atspi_event_listener_register(m_listener.get(), kInsertEvent, &error)) {
        g_clear_error(&error);
        m_listener.reset();
        return false;
    }
    return true;
}

void AccessibilityTextWatch::noteEvent(AtspiEvent* event, void* watch)
{
    // It may run inside another libatspi call: nothing here asks the bus.
    auto* self = static_cast<AccessibilityTextWatch*>(watch);
    const QByteArray application = AtspiConnection::applicationBusName(event->source);
    // Events without a bus name or without a string are not recorded, but still go through the
    // clean-up below.
    if (!application.isEmpty() && G_VALUE_HOLDS_STRING(&event->any_data)) {
        const QString text = QString::fromUtf8(g_value_get_string(&event->any_data));
        std::lock_guard lock(self->m_mutex);
        self->m_record.note(application, text);
    }
    AtspiConnection::forgetUnheldObjects(event->source);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

AccessibilityTextWatch::Mark AccessibilityTextWatch::mark() const
{
    std::lock_guard lock(m_mutex);
    return m_record.mark();
}

bool AccessibilityTextWatch::hasShown(const QByteArray& application, Mark since, const QString& text) const
{
    std::lock_guard lock(m_mutex);
    return m_record.hasShown(application, since, text);
}

std::function<bool()> AccessibilityTextWatch::shownCheck(const AccessibilityElement& application, const QString& text) const
{
    // The bus name and the mark are taken now, on the calling thread; the returned function
    // touches only the locked record, so it can run on another thread. Insertions noted before
    // this call do not count.
    return [this, key = AtspiConnection::applicationBusName(application.object()), since = mark(), text] { return hasShown(key, since, text); };
}
