/*
 * Answers whether the accessibility bus and XTEST are available, and can switch the bus's
 * IsEnabled property on. Each bus question opens its own session connection, builds one message,
 * waits for the reply in callAndWait() and closes everything on return. No state is kept between
 * calls, so each answer is fresh and costs a new connection. Failures along the way come out as
 * false.
 */
#include "AccessibilityTrust.h"

#include <X11/Xlib.h>
#include <dbus/dbus.h>

#include <memory>

namespace AccessibilityTrust {

namespace {

constexpr int kBusTimeoutMs = 1000;

const char* const kBusName = "org.a11y.Bus";
const char* const kBusPath = "/org/a11y/bus";
const char* const kPropertiesInterface = "org.freedesktop.DBus.Properties";
const char* const kStatusInterface = "org.a11y.Status";
const char* const kEnabledProperty = "IsEnabled";

// A private connection to the session bus, closed by its deleter; null without a bus.
struct BusDeleter {
    void operator()(DBusConnection* bus) const
    {
        // libdbus requires a private connection to be closed before its last reference is dropped.
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
};
using Bus = std::unique_ptr<DBusConnection, BusDeleter>;

struct MessageDeleter {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

Bus sessionBus()
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection can be closed here without cutting off other users of libdbus's shared
    // one in this process.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    // Connections from dbus_bus_get_private() end the process on disconnect by default; losing the
    // session bus must not do that here.
    if (bus)
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
    return Bus(bus);
}

// Sends the call and waits up to a second; the reply, or null for an error or no answer.
Message callAndWait(DBusConnection* bus, DBusMessage* call)
{
    DBusError error;
    dbus_error_init(&error);
    // An error reply also comes back as null with the error filled in, so callers need only test
    // for null.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kBusTimeoutMs, &error);
    dbus_error_free(&error);
    return Message(reply);
}

} // namespace

bool hasAccessibilityBus()
{
    // Declared before the messages, so it is destroyed after them.
    const Bus bus = sessionBus();
    // The same string serves as the destination and as the interface of GetAddress.
    const Message call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, "GetAddress"));
    if (!bus || !call)
        return false;
    const Message reply = callAndWait(bus.get(), call.get());
    const char* address = nullptr;
    DBusError error;
    dbus_error_init(&error);
    // The address points into the reply's memory and is valid only while the reply lives. An empty
    // string counts as no bus.
    const bool named = reply && dbus_message_get_args(reply.get(), &error, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID)
        && address && *address;
    dbus_error_free(&error);
    return named;
}

bool isAccessibilityBusEnabled()
{
    const Bus bus = sessionBus();
    const Message call(dbus_message_new_method_call(kBusName, kBusPath, kPropertiesInterface, "Get"));
    if (!bus || !call)
        return false;
    const char* interface = kStatusInterface;
    const char* property = kEnabledProperty;
    if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                  DBUS_TYPE_INVALID))
        return false;
    const Message reply = callAndWait(bus.get(), call.get());
    DBusMessageIter top;
    // Properties.Get wraps its result in a variant, so the type is checked at both levels before
    // the value is read; any other shape counts as not enabled.
    if (!reply || !dbus_message_iter_init(reply.get(), &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_VARIANT)
        return false;
    DBusMessageIter variant;
    dbus_message_iter_recurse(&top, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN)
        return false;
    dbus_bool_t value = FALSE;
    dbus_message_iter_get_basic(&variant, &value);
    return value;
}

bool enableAccessibilityBus()
{
    const Bus bus = sessionBus();
    const Message call(dbus_message_new_method_call(kBusName, kBusPath, kPropertiesInterface, "Set"));
    if (!bus || !call)
        return false;
    DBusMessageIter arguments;
    DBusMessageIter variant;
    const char* interface = kStatusInterface;
    const char* property = kEnabledProperty;
    const dbus_bool_t enabled = TRUE;
    // Properties.Set takes interface, property and a variant holding the value, in that order. The
    // iterator is needed because dbus_message_append_args() cannot write variants.
    dbus_message_iter_init_append(call.get(), &arguments);
    if (!dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &interface)
        || !dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &property)
        || !dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant))
        return false;
    if (!dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &enabled)) {
        // An opened container has to be closed or abandoned before the message is released.
        dbus_message_iter_abandon_container(&arguments, &variant);
        return false;
    }
    if (!dbus_message_iter_close_container(&arguments, &variant))
        return false;
    const Message reply = callAndWait(bus.get(), call.get());
    return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

bool hasSyntheticInput()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    // Only asks whether the extension exists and sends no input; the three numbers are required
    // outputs that go unused.
    const bool present = XQueryExtension(display, "XTEST", &opcode, &event, &error);
    XCloseDisplay(display);
    return present;
}

bool isProcessTrusted()
{
    // The X check comes first, so without XTEST the bus is not asked and its wait of up to 1000 ms
    // is avoided.
    return hasSyntheticInput() && isAccessibilityBusEnabled();
}

} // namespace AccessibilityTrust
