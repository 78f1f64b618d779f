#pragma once

#include "platform/X11Connection.h"

#include <QList>
#include <QPair>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The main windows of another process on the X server, as a user (or the window manager) sees
// them. Header-only, for the tests and the benchmarks that drive the built program.
namespace ProgramWindows {

// The top-level windows of the process whose role is "MainWindow", with whether each is mapped.
inline QList<QPair<xcb_window_t, bool>> mainWindowsOf(const X11Connection& x, qint64 pid)
{
    QList<QPair<xcb_window_t, bool>> found;
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr), &std::free);
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = children[i];
        if (X11Connection::first<uint32_t>(x.property(window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)) != uint32_t(pid))
            continue;
        if (x.property(window, x.atom("WM_WINDOW_ROLE"), XCB_ATOM_STRING) != "MainWindow")
            continue;
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr), &std::free);
        found.append({window, attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE});
    }
    return found;
}

// Asks the window to close, as a window manager's close button does.
inline void requestClose(const X11Connection& x, xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x.atom("WM_PROTOCOLS");
    message.data.data32[0] = x.atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(x.get());
}

} // namespace ProgramWindows
