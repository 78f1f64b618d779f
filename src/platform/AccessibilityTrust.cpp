/*
 * Answers whether other applications can be read and driven, by asking the session bus for the
 * accessibility switch and the X server for the XTEST extension. Each check opens its own
 * connection and closes it again, so no state is shared between calls. Anything that fails on the
 * way counts as no.
 */
#include "AccessibilityTrust.h"

#include <X11/Xlib.h>
#include <dbus/dbus.h>

namespace AccessibilityTrust {

namespace {

constexpr int kBusTimeoutMs = 1000;

} // namespace

bool isAccessibilityBusEnabled()
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection may be closed here without disturbing other users of the shared session
    // bus connection.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        dbus_error_free(&error);
        return false;
    }
    // libdbus by default ends the process when a bus connection obtained this way is lost.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);

    bool enabled = false;
    DBusMessage* call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                     "org.freedesktop.DBus.Properties", "Get");
    const char* interface = "org.a11y.Status";
    const char* property = "IsEnabled";
    if (call && dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                         DBUS_TYPE_INVALID)) {
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kBusTimeoutMs, &error);
        DBusMessageIter top;
        // Properties.Get wraps its result in a variant, so the boolean is one level down.
        if (reply && dbus_message_iter_init(reply, &top) && dbus_message_iter_get_arg_type(&top) == DBUS_TYPE_VARIANT) {
            DBusMessageIter variant;
            dbus_message_iter_recurse(&top, &variant);
            if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
                // libdbus writes a full dbus_bool_t, which is wider than a C++ bool.
                dbus_bool_t value = FALSE;
                dbus_message_iter_get_basic(&variant, &value);
                enabled = value;
            }
        }
        if (reply)
            dbus_message_unref(reply);
    }
    if (call)
        dbus_message_unref(call);
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return enabled;
}

bool hasSyntheticInput()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    const bool present = XQueryExtension(display, "XTEST", &opcode, &event, &error);
    XCloseDisplay(display);
    return present;
}

bool isProcessTrusted()
{
    // Without XTEST the bus is not asked, which saves the wait for its reply.
    return hasSyntheticInput() && isAccessibilityBusEnabled();
}

} // namespace AccessibilityTrust
