#include "X11StackingWatch.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Events.h"

#include <QList>
#include <QRect>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The window's frame on the root (a top-level's position is the root's), border included; an empty
// one when it is not shown or draws nothing.
QRect shownFrame(xcb_connection_t* x, xcb_get_window_attributes_cookie_t attributesCookie,
                 xcb_get_geometry_cookie_t geometryCookie)
{
    const auto attributes = xcbOwned(xcb_get_window_attributes_reply(x, attributesCookie, nullptr));
    const auto geometry = xcbOwned(xcb_get_geometry_reply(x, geometryCookie, nullptr));
    if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE
        || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        return {};
    const int border = 2 * geometry->border_width;
    return {geometry->x, geometry->y, geometry->width + border, geometry->height + border};
}

} // namespace

struct X11StackingWatch::Connection {
    X11Connection x;
    xcb_window_t window;
    std::optional<xcb_window_t> belowOurs; // the sibling right below ours, once an event has said

    explicit Connection(xcb_window_t ours)
        : window(ours)
    {
        if (!x.ok())
            return;
        // Our own event mask on the root: the other clients' masks stay as they are. Waited for, as
        // the server may take another client's later request first: from here on nothing is missed.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        std::free(xcb_request_check(x.get(), xcb_change_window_attributes_checked(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask)));
    }

    // Whether the event may have put a window in front of ours: a map, move, resize or restack
    // of another window, or a restack of ours (another client may have lowered it). Our own moves
    // and resizes, which the panel's animations make on every frame, keep its place in the stack.
    bool mayCover(const xcb_generic_event_t* event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window != window;
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->window != window)
                return true;
            // Only a restack gives ours another sibling right below it.
            const bool restacked = belowOurs != configure->above_sibling;
            belowOurs = configure->above_sibling;
            return restacked;
        }
        case XCB_CIRCULATE_NOTIFY:
            return true; // another window, or ours put at the top or the bottom
        default:
            return false;
        }
    }

    // Whether a shown window above ours in the root's stack overlaps it; the requests for every
    // window above go out together.
    bool isCovered() const
    {
        xcb_connection_t* c = x.get();
        const auto tree = xcbOwned(xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr));
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get()); // bottom to top
        const int count = xcb_query_tree_children_length(tree.get());
        int at = count;
        for (int i = 0; i < count && at == count; ++i) {
            if (children[i] == window)
                at = i;
        }
        if (at >= count - 1)
            return false; // ours is not a top-level, or nothing is above it
        struct Asked {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
        };
        QList<Asked> asked;
        for (int i = at; i < count; ++i)
            asked.append({xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i])});
        const QRect own = shownFrame(c, asked[0].attributes, asked[0].geometry);
        bool covered = false;
        for (qsizetype i = 1; i < asked.size(); ++i) {
            const QRect above = shownFrame(c, asked[i].attributes, asked[i].geometry);
            covered = covered || (!own.isEmpty() && above.intersects(own));
        }
        return covered;
    }
};

X11StackingWatch::X11StackingWatch(uint32_t window, std::function<void()> covered, QObject* parent)
    : QObject(parent)
    , m_connection(std::make_unique<Connection>(window))
    , m_covered(std::move(covered))
{
    if (!m_connection->x.ok())
        return;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection->x.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11StackingWatch::readEvents);
}

X11StackingWatch::~X11StackingWatch() = default;

void X11StackingWatch::readEvents()
{
    Connection& c = *m_connection;
    // Reading the stack may queue further events, which wake no notifier: read on until a pass
    // finds nothing that may have covered ours.
    for (;;) {
        bool changed = false;
        const bool connected = X11Events::takeAll(c.x.get(), [&](const xcb_generic_event_t& event) {
            changed = c.mayCover(&event) || changed;
        });
        if (!connected) {
            m_notifier->setEnabled(false);
            return;
        }
        if (!changed)
            return;
        if (c.isCovered())
            m_covered();
    }
}
