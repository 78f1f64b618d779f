#include "X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {
constexpr int kAttempts = 3;
constexpr X11Connection::Window kPointerRoot = 1; // the focus window's value when focus follows the pointer
}

xcb_connection_t* X11Connection::open(int* screenNumber)
{
    for (int attempt = 1;; ++attempt) {
        xcb_connection_t* connection = xcb_connect(nullptr, screenNumber);
        if (!xcb_connection_has_error(connection) || attempt == kAttempts)
            return connection;
        xcb_disconnect(connection);
    }
}

X11Connection::X11Connection()
{
    m_connection = open(&m_screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < m_screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        m_root = screens.data->root;
}

X11Connection::~X11Connection()
{
    // The server closes a client whose socket has hung up without reading what it still holds:
    // the last requests are handled before we go.
    if (!xcb_connection_has_error(m_connection))
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    xcb_disconnect(m_connection);
}

X11Connection::Atom X11Connection::atom(const char* name, bool create) const
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, create ? 0 : 1, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : Atom(XCB_ATOM_NONE);
}

QByteArray X11Connection::property(Window window, Atom property, Atom type, uint32_t maxLongs) const
{
    if (property == XCB_ATOM_NONE)
        return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, maxLongs),
                               nullptr),
        &std::free);
    if (!reply || reply->type != type)
        return {};
    // The length is in bytes already, whatever the item size.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

X11Connection::Window X11Connection::selectionOwner(const char* selection) const
{
    const Atom name = atom(selection);
    return name == XCB_ATOM_NONE ? XCB_NONE : selectionOwner(name); // an atom that does not exist was never taken
}

X11Connection::Window X11Connection::selectionOwner(Atom selection) const
{
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr), &std::free);
    return reply ? reply->owner : XCB_NONE;
}

bool X11Connection::isSameClient(Window a, Window b) const
{
    // The server hands every client the same mask, each its own base above it.
    const uint32_t clientBits = ~xcb_get_setup(m_connection)->resource_id_mask;
    return a != XCB_NONE && b != XCB_NONE && (a & clientBits) == (b & clientBits);
}

X11Connection::Window X11Connection::inputFocus() const
{
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
    // On the root, as when following the pointer, the keys go to the window under the pointer.
    if (!reply || reply->focus == kPointerRoot || reply->focus == m_root)
        return XCB_NONE;
    return reply->focus;
}
