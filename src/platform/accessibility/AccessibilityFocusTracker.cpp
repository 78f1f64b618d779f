/*
 * Keeps, for each application's bus name, the accessible object that last reported gaining the
 * focus. start() registers one listener for two event names; libatspi then calls noteEvent(),
 * which files the object in m_lastFocused without asking the bus. The two public queries share
 * lastGained(), which looks the application up and checks the stored object with fresh calls. Map
 * and queries use no lock, so they belong on the thread that dispatches the events.
 */
#include "AccessibilityFocusTracker.h"

#include "platform/accessibility/AtspiConnection.h"

#include <atspi/atspi.h>

namespace {

constexpr const char* kFocusEvents[] = {"object:state-changed:focused", "focus:"};

} // namespace

AccessibilityFocusTracker::AccessibilityFocusTracker()
    : m_listener(nullptr, g_object_unref)
{
}

AccessibilityFocusTracker::~AccessibilityFocusTracker()
{
    if (!m_listener)
        return;
    for (const char* event : kFocusEvents)
        atspi_event_listener_deregister(m_listener.get(), event, nullptr);
}

bool AccessibilityFocusTracker::start()
{
    if (m_listener)
        return true;
    if (!AtspiConnection::ensure())
        return false;
    // The listener carries a bare pointer to this tracker, so the tracker must stay at its address
    // until the destructor has deregistered both events.
    m_listener.reset(atspi_event_listener_new(&AccessibilityFocusTracker::noteEvent, this, nullptr));
    for (const char* event : kFocusEvents) {
        GError* error = nullptr;
        if (!atspi_event_listener_register(m_listener.get(), event, &error)) {
            g_clear_error(&error);
            m_listener.reset();
            return false;
        }
    }
    return true;
}

void AccessibilityFocusTracker::noteEvent(AtspiEvent* event, void* tracker)
{
    // It may run inside another libatspi call: nothing here asks the bus.
    const bool gained = event->detail1 == 1 || g_str_equal(event->type, "focus:");
    const QByteArray busName = AtspiConnection::applicationBusName(event->source);
    if (gained && !busName.isEmpty()) {
        // A newer gain replaces the application's earlier entry. The extra reference keeps the
        // object alive after the event is freed below.
        static_cast<AccessibilityFocusTracker*>(tracker)->m_lastFocused.insert(
            busName, std::shared_ptr<AtspiAccessible>(ATSPI_ACCESSIBLE(g_object_ref(event->source)), g_object_unref));
    }
    // Comes after the insert, so that the object just stored counts as held, and before the event
    // that supplies the source is freed.
    AtspiConnection::forgetUnheldObjects(event->source);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

std::optional<AccessibilityElement> AccessibilityFocusTracker::focusedElement(const AccessibilityElement& application) const
{
    return lastGained(application, true);
}

std::optional<AccessibilityElement> AccessibilityFocusTracker::lastFocusedElement(const AccessibilityElement& application) const
{
    return lastGained(application, false);
}

std::optional<AccessibilityElement> AccessibilityFocusTracker::lastGained(const AccessibilityElement& application,
                                                                          bool stillFocused) const
{
    const auto found = m_lastFocused.constFind(AtspiConnection::applicationBusName(application.object()));
    if (found == m_lastFocused.cend())
        return std::nullopt;
    AtspiAccessible* object = found->get();
    // The states are asked, not taken from the cache, which only the events this thread has
    // dispatched keep current.
    atspi_accessible_clear_cache(object);
    // The element gets a reference of its own: the calls below can dispatch a focus event, and
    // noteEvent() may then replace the map's entry.
    std::optional<AccessibilityElement> element = application.reached(ATSPI_ACCESSIBLE(g_object_ref(object)));
    // Gecko names panels of its own focused beside the field.
    if ((stillFocused && element->value(QStringLiteral("AXFocused")) != QVariant(true)) || !element->isEditable())
        return std::nullopt;
    return element;
}
