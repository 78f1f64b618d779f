#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace X11Events {

// Hands each event of the connection, queued or still in the socket, to `handle` until none is
// left, those that the handler's own requests bring in included; false once the connection has
// failed. It never waits.
template <typename Handle>
bool takeAll(xcb_connection_t* connection, Handle handle)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        handle(*event);
    }
    return !xcb_connection_has_error(connection);
}

} // namespace X11Events
