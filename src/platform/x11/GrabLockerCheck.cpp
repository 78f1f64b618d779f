#include "GrabLockerCheck.h"

#include "X11Events.h"
#include "XcbOwned.h"

#include <QRegion>
#include <QScopeGuard>

#include <xcb/xcb.h>

#include <vector>

GrabLockerCheck::Keyboard GrabLockerCheck::keyboard()
{
    if (!m_probe.isGrabbedByAnotherClient().value_or(false))
        return Keyboard::Free;
    return isRootCovered() ? Keyboard::Locked : Keyboard::Grabbed;
}

bool GrabLockerCheck::isRootCovered()
{
    xcb_connection_t* connection = m_x.get();
    if (!m_x.ok() || xcb_connection_has_error(connection))
        return false;
    // Every client is sent each keymap change, which the answers bring into the queue.
    const auto dropEvents = qScopeGuard([connection] { X11Events::takeAll(connection, [](const xcb_generic_event_t&) {}); });
    const auto rootGeometry =
        xcbOwned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, m_x.root()), nullptr));
    const auto tree = xcbOwned(xcb_query_tree_reply(connection, xcb_query_tree(connection, m_x.root()), nullptr));
    if (!rootGeometry || !tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Every question goes out before the first answer is read: one round trip for all windows.
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    cookies.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        cookies.emplace_back(xcb_get_window_attributes(connection, children[i]), xcb_get_geometry(connection, children[i]));
    QRegion uncovered(0, 0, rootGeometry->width, rootGeometry->height);
    for (const auto& [attributesCookie, geometryCookie] : cookies) {
        // A window gone meanwhile has no answers; both are read so that none is left queued.
        const auto attributes = xcbOwned(xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
        const auto geometry = xcbOwned(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
        if (!attributes || !geometry || !attributes->override_redirect
            || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const int border = 2 * geometry->border_width;
        uncovered -= QRegion(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
    }
    return uncovered.isEmpty();
}

int GrabLockerCheck::takeUnreadEvents()
{
    return m_probe.takeUnreadEvents() + X11Events::takeQueued(m_x.get());
}
