/*
 * Turns changes of two root window properties into handler calls. The constructor selects the
 * events and notes the current values; a socket notifier then runs readEvents, which takes all
 * waiting events. An event names only the property, so its value is read again and compared with
 * the last one noted.
 */
#include "X11RootWatcher.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Events.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <memory>

struct X11RootWatcher::Connection {
    X11Connection x;
    // Both atoms are created if need be, so they can match events even if the property is first
    // set later.
    X11Connection::Atom activeWindow = x.atom("_NET_ACTIVE_WINDOW", true);
    X11Connection::Atom currentDesktop = x.atom("_NET_CURRENT_DESKTOP", true);
    X11Connection::Window lastActiveWindow = 0;
    uint32_t lastDesktop = 0;

    Connection()
    {
        if (!x.ok())
            return;
        // Our own event mask on the root: the other clients' masks stay as they are.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask);
        // Read after the mask is set: a change from here on brings an event.
        lastActiveWindow = value(activeWindow, XCB_ATOM_WINDOW);
        lastDesktop = value(currentDesktop, XCB_ATOM_CARDINAL);
        xcb_flush(x.get());
    }

    // The root property's first 32-bit item; 0 when it is missing.
    uint32_t value(X11Connection::Atom property, X11Connection::Atom type) const
    {
        // A missing property and a stored 0 look the same, so going from one to the other calls no
        // handler.
        return X11Connection::first<uint32_t>(x.property(x.root(), property, type, 1)).value_or(0);
    }
};

X11RootWatcher::X11RootWatcher(Handlers handlers)
    : m_handlers(std::move(handlers))
    , m_connection(std::make_unique<Connection>())
{
    // Without a connection there is no notifier, so readEvents never runs.
    if (!m_connection->x.ok())
        return;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection->x.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11RootWatcher::readEvents);
}

// Connection is complete only in this file, and the unique_ptr needs that to delete it.
X11RootWatcher::~X11RootWatcher() = default;

void X11RootWatcher::readEvents()
{
    Connection& c = *m_connection;
    // Reading a property may queue further events: they are taken too.
    const bool connected = X11Events::takeAll(c.x.get(), [&](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window != c.x.root())
            return;
        if (notify.atom == c.activeWindow) {
            const X11Connection::Window active = c.value(c.activeWindow, XCB_ATOM_WINDOW);
            // If the desktop goes from 1 to 2 to 3 before the first event is handled, that event
            // reads 3 and calls the handler once; the second reads 3 again and calls nothing.
            if (active != c.lastActiveWindow) {
                c.lastActiveWindow = active;
                m_handlers.activeWindowChanged();
            }
        } else if (notify.atom == c.currentDesktop) {
            const uint32_t desktop = c.value(c.currentDesktop, XCB_ATOM_CARDINAL);
            if (desktop != c.lastDesktop) {
                c.lastDesktop = desktop;
                m_handlers.currentDesktopChanged();
            }
        }
    });
    // A failed connection's socket stays readable, so the notifier would otherwise fire without
    // end.
    if (!connected)
        m_notifier->setEnabled(false);
}
