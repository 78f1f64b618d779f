/*
 * Asks the X server for a keyboard grab on an unmapped window and takes the status of the refusal
 * as the answer. Connection opens the display and makes that window once, and each question then
 * sends one request on it and drops the queued events on its way out.
 */
#include "KeyboardGrabProbe.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Events.h"

#include <QScopeGuard>

#include <xcb/xcb.h>

#include <cstdlib>

struct KeyboardGrabProbe::Connection {
    X11Connection x;
    xcb_window_t window = XCB_NONE; // InputOnly, never mapped

    Connection()
    {
        if (!x.ok())
            return;
        window = xcb_generate_id(x.get());
        // X demands depth 0 and border width 0 of an InputOnly window and answers anything else
        // with a Match error.
        xcb_create_window(x.get(), 0, window, x.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
    }
};

KeyboardGrabProbe::KeyboardGrabProbe()
    : m_connection(std::make_unique<Connection>())
{
}

KeyboardGrabProbe::~KeyboardGrabProbe() = default;

std::optional<bool> KeyboardGrabProbe::isGrabbedByAnotherClient()
{
    xcb_connection_t* connection = m_connection->x.get();
    // The window stays XCB_NONE when the display did not open, so that case ends here too.
    if (m_connection->window == XCB_NONE || xcb_connection_has_error(connection))
        return std::nullopt;
    // Runs at each return below, after the wait for the reply that brings events into the queue.
    const auto dropEvents = qScopeGuard([connection] { X11Events::takeAll(connection, [](const xcb_generic_event_t&) {}); });
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 0, m_connection->window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC),
        nullptr);
    if (!reply)
        return std::nullopt;
    const uint8_t status = reply->status;
    std::free(reply);
    // The server tells of another client's grab before it looks at the window.
    if (status == XCB_GRAB_STATUS_SUCCESS) // not expected of an unmapped window: given back at once
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    // Frozen also means that another client's grab is active. AlreadyGrabbed (1) and Frozen (4)
    // give true; NotViewable (3) gives false.
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
}

int KeyboardGrabProbe::takeUnreadEvents()
{
    return X11Events::takeQueued(m_connection->x.get());
}
