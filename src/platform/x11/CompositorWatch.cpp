#include "CompositorWatch.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Events.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

struct CompositorWatch::Connection {
    X11Connection x;
    X11Connection::Atom selection = 0;
    uint8_t selectionNotify = 0; // the XFixes event code; 0 without XFixes

    Connection()
    {
        if (!x.ok())
            return;
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(x.get(), &xcb_xfixes_id);
        if (!fixes || !fixes->present)
            return;
        // XFixes takes no request before the client has said which version it speaks.
        std::free(xcb_xfixes_query_version_reply(x.get(), xcb_xfixes_query_version(x.get(), 5, 0), nullptr));
        selection = x.atom(("_NET_WM_CM_S" + QByteArray::number(x.screenNumber())).constData(), true);
        xcb_xfixes_select_selection_input(x.get(), x.root(), selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        selectionNotify = fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    }

    bool isWatching() const { return selectionNotify != 0; }

    // Asked once at the start and after each notice, which may come from an owner already gone.
    bool hasOwner() const { return x.selectionOwner(selection) != XCB_NONE; }
};

CompositorWatch& CompositorWatch::shared()
{
    static auto* watch = new CompositorWatch(); // never released
    return *watch;
}

CompositorWatch::CompositorWatch(QObject* parent)
    : QObject(parent)
    , m_connection(std::make_unique<Connection>())
{
    if (!m_connection->isWatching())
        return;
    // Selected before the first answer, so no change in between goes unseen.
    m_isRunning = m_connection->hasOwner();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection->x.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CompositorWatch::readEvents);
    readEvents(); // events that came with the first answer wake no notifier
}

CompositorWatch::~CompositorWatch() = default;

void CompositorWatch::readEvents()
{
    Connection& c = *m_connection;
    // The owner's answer may bring further notices along, which wake no notifier: read on until
    // a pass finds none.
    for (;;) {
        bool noticed = false;
        const bool connected = X11Events::takeAll(c.x.get(), [&](const xcb_generic_event_t& event) {
            noticed = noticed || (event.response_type & 0x7f) == c.selectionNotify;
        });
        if (!connected) {
            m_notifier->setEnabled(false);
            return;
        }
        if (!noticed)
            return;
        const bool running = c.hasOwner();
        if (running != m_isRunning) {
            m_isRunning = running;
            Q_EMIT runningChanged(running);
        }
    }
}
