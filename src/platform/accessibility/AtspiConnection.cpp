#include "AtspiConnection.h"

#include <atspi/atspi.h>

namespace AtspiConnection {

namespace {

// The bound thread's context: written once, by that thread, and read only there.
GMainContext* g_bound = nullptr;

} // namespace

bool ensure()
{
    static const bool ready = atspi_init() <= 1; // 1: initialised before this process asked here
    return ready;
}

bool bindToCurrentThread()
{
    GMainContext* context = g_main_context_get_thread_default();
    if (!context || !ensure())
        return false;
    // atspi_init binds the bus to the default context; a context of no loop in between makes
    // the setting take (it ignores a context it already holds), and holds nothing meanwhile.
    GMainContext* idle = g_main_context_new();
    atspi_set_main_context(idle);
    atspi_set_main_context(context);
    g_main_context_unref(idle);
    g_bound = context;
    keepOnBoundThread();
    return true;
}

void keepOnBoundThread()
{
    DBusConnection* bus = g_bound ? atspi_get_a11y_bus() : nullptr;
    if (!bus)
        return;
    atspi_dbus_connection_setup_with_g_main(bus, g_bound);
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    for (guint i = 0; desktop->children && i < desktop->children->len; ++i) {
        auto* child = static_cast<AtspiAccessible*>(g_ptr_array_index(desktop->children, i));
        AtspiApplication* application = child ? ATSPI_OBJECT(child)->app : nullptr;
        // Moves a connection that is elsewhere; one already here is left as it is.
        if (application && application->bus)
            atspi_dbus_connection_setup_with_g_main(application->bus, g_bound);
    }
    g_object_unref(desktop);
}

QByteArray applicationBusName(AtspiAccessible* object)
{
    const AtspiApplication* application = object ? ATSPI_OBJECT(object)->app : nullptr;
    return application && application->bus_name ? QByteArray(application->bus_name) : QByteArray();
}

void forgetUnheldObjects(AtspiAccessible* eventSource)
{
    AtspiApplication* application = eventSource ? ATSPI_OBJECT(eventSource)->app : nullptr;
    if (!application || !application->hash)
        return;
    g_hash_table_foreach_remove(
        application->hash,
        [](gpointer, gpointer object, gpointer root) -> gboolean {
            return object != root && g_atomic_int_get(&G_OBJECT(object)->ref_count) == 1;
        },
        application->root);
}

} // namespace AtspiConnection
