#include "X11Connection.h"
#include "XcbOwned.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>
#include <memory>

namespace {
constexpr int kAttempts = 3;
constexpr X11Connection::Window kPointerRoot = 1; // the focus window's value when focus follows the pointer

// The X-Resource extension's QueryClientIds, asked for the process of a local client; sent raw, as
// the system has no xcb-res.
xcb_extension_t resourceExtension{"X-Resource", 0};
constexpr uint8_t kQueryClientIds = 4;
constexpr uint32_t kLocalClientPidMask = 2;
struct ClientIdsRequest {
    uint8_t major = 0; // both filled by xcb, as is the length
    uint8_t minor = 0;
    uint16_t length = 0;
    uint32_t specs = 1;
    uint32_t client = 0;
    uint32_t mask = kLocalClientPidMask;
};
// Its reply: the header, then one value of the kind asked for, the pid.
constexpr size_t kClientIdsHeader = 32;
struct ClientIdValue {
    uint32_t client;
    uint32_t mask;
    uint32_t length; // of the value, in bytes
    uint32_t pid;
};
} // namespace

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
    const auto reply = xcbOwned(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, create ? 0 : 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : Atom(XCB_ATOM_NONE);
}

QByteArray X11Connection::property(Window window, Atom property, Atom type, uint32_t maxLongs) const
{
    if (property == XCB_ATOM_NONE)
        return {};
    const auto reply = xcbOwned(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, maxLongs), nullptr));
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
    const auto reply =
        xcbOwned(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    return reply ? reply->owner : XCB_NONE;
}

bool X11Connection::isSameClient(Window a, Window b) const
{
    // The server hands every client the same mask, each its own base above it.
    const uint32_t clientBits = ~xcb_get_setup(m_connection)->resource_id_mask;
    return a != XCB_NONE && b != XCB_NONE && (a & clientBits) == (b & clientBits);
}

std::optional<uint32_t> X11Connection::clientProcess(Window window) const
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &resourceExtension);
    if (window == XCB_NONE || !extension || !extension->present)
        return std::nullopt;
    ClientIdsRequest request;
    request.client = window;
    iovec parts[3] = {{}, {}, {.iov_base = &request, .iov_len = sizeof request}};
    const xcb_protocol_request_t protocol{.count = 1, .ext = &resourceExtension, .opcode = kQueryClientIds, .isvoid = 0};
    const unsigned int sequence = xcb_send_request(m_connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    xcb_generic_error_t* error = nullptr;
    const auto reply = xcbOwned(xcb_wait_for_reply(m_connection, sequence, &error));
    std::free(error);
    if (!reply)
        return std::nullopt;
    const auto* header = static_cast<const xcb_generic_reply_t*>(reply.get());
    const size_t size = kClientIdsHeader + size_t(header->length) * 4;
    ClientIdValue value{};
    if (size < kClientIdsHeader + sizeof value)
        return std::nullopt; // no pid known: a remote client, or none at all
    std::memcpy(&value, static_cast<const char*>(reply.get()) + kClientIdsHeader, sizeof value);
    if (value.mask != kLocalClientPidMask || value.length != 4 || value.pid == 0)
        return std::nullopt;
    // The server answers for whichever client holds the window's id range now: once the window's
    // client has gone, a newer client given its place would be named instead.
    if (!exists(window))
        return std::nullopt;
    return value.pid;
}

bool X11Connection::exists(Window window) const
{
    xcb_generic_error_t* error = nullptr;
    const auto reply =
        xcbOwned(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), &error));
    std::free(error);
    return reply != nullptr;
}

X11Connection::Window X11Connection::inputFocus() const
{
    const auto reply = xcbOwned(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // On the root, as when following the pointer, the keys go to the window under the pointer.
    if (!reply || reply->focus == kPointerRoot || reply->focus == m_root)
        return XCB_NONE;
    return reply->focus;
}
