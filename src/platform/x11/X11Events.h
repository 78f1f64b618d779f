#pragma once

#include "XcbOwned.h"

#include <xcb/xcb.h>

namespace X11Events {

// Hands each event of the connection, queued or still in the socket, to `handle` until none is
// left, those that the handler's own requests bring in included; false once the connection has
// failed. It never waits.
template <typename Handle>
bool takeAll(xcb_connection_t* connection, Handle handle)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        const auto owned = xcbOwned(event);
        handle(*event);
    }
    return !xcb_connection_has_error(connection);
}

// Takes the events already in the connection's queue, reading nothing more from its socket, and
// says how many there were.
inline int takeQueued(xcb_connection_t* connection)
{
    int taken = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection)) {
        const auto owned = xcbOwned(event);
        ++taken;
    }
    return taken;
}

} // namespace X11Events
