#include "X11SelectionReader.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/XcbOwned.h"

#include <QSet>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>

#include <cstring>
#include <vector>

using Clock = Pasteboard::Clock;

// One read's deadline and budget of events. Requests are sent and flushed, then their replies and
// events are polled for: a flood of events is taken and dropped as it comes, and counted.
class X11SelectionReader::Read {
public:
    Read(xcb_connection_t* connection, Clock::time_point deadline)
        : m_connection(connection)
        , m_deadline(deadline)
    {
    }

    // Takes events, each handed to `handle`, until `done` says so; false at the deadline, past
    // the budget of events, or once the connection has failed.
    template <typename Handle, typename Done>
    bool wait(Handle handle, Done done)
    {
        if (xcb_flush(m_connection) <= 0)
            return false;
        for (;;) {
            // Each poll reads the socket once the queue is empty: whatever came is taken here,
            // before the replies are looked for, which may read the socket too.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto owned = xcbOwned(event);
                if (++m_events > kMaxEventsPerRead || Clock::now() >= m_deadline)
                    return false;
                handle(*event);
            }
            // A failed connection brings nothing more, and its socket stays readable for ever.
            if (xcb_connection_has_error(m_connection))
                return false;
            if (done())
                return true;
            if (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
                const auto owned = xcbOwned(event); // read while looking for a reply: poll would not see it
                if (++m_events > kMaxEventsPerRead)
                    return false;
                handle(*event);
                continue;
            }
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (remaining.count() <= 0)
                return false;
            pollfd socket{.fd = xcb_get_file_descriptor(m_connection), .events = POLLIN};
            ::poll(&socket, 1, int(remaining.count()));
        }
    }

    template <typename Done>
    bool wait(Done done)
    {
        return wait([](const xcb_generic_event_t&) {}, done);
    }

    // The reply to that request once it is there; nothing for an error or when it does not come
    // in time (then it is dropped when it comes).
    template <typename Reply>
    XcbOwned<Reply> reply(unsigned int sequence)
    {
        void* answer = nullptr;
        const bool answered = wait([&] {
            xcb_generic_error_t* error = nullptr;
            if (!xcb_poll_for_reply(m_connection, sequence, &answer, &error))
                return false;
            std::free(error);
            return true;
        });
        if (!answered)
            xcb_discard_reply(m_connection, sequence);
        return xcbOwned(static_cast<Reply*>(answered ? answer : nullptr));
    }

    XcbOwned<xcb_get_property_reply_t> property(uint32_t window, uint32_t property, uint32_t offset, uint32_t longs)
    {
        return reply<xcb_get_property_reply_t>(
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, longs).sequence);
    }

    // The atom's name; empty for None, an unknown atom or no answer in time.
    QByteArray atomName(uint32_t atom)
    {
        if (atom == XCB_ATOM_NONE)
            return {};
        return name(reply<xcb_get_atom_name_reply_t>(xcb_get_atom_name(m_connection, atom).sequence).get());
    }

    // Whether the read has run out of time or events, or its connection has failed: nothing
    // more is waited for.
    bool gaveUp() const
    {
        return m_events > kMaxEventsPerRead || Clock::now() >= m_deadline || xcb_connection_has_error(m_connection);
    }

    static QByteArray name(const xcb_get_atom_name_reply_t* reply)
    {
        return reply ? QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)) : QByteArray();
    }

private:
    xcb_connection_t* m_connection;
    Clock::time_point m_deadline;
    int m_events = 0;
};

namespace {

// Whether the event came after the request of that sequence number was handled: one left over
// from an earlier read that gave up is never mistaken for this one's.
bool isAfter(const xcb_generic_event_t& event, unsigned int sequence)
{
    return int32_t(event.full_sequence - uint32_t(sequence)) >= 0;
}

uint8_t typeOf(const xcb_generic_event_t& event)
{
    return event.response_type & 0x7f; // the top bit marks a sent one, as every SelectionNotify is
}

} // namespace

X11SelectionReader::X11SelectionReader(const char* selection)
{
    int screenNumber = 0;
    xcb_connection_t* connection = X11Connection::open(&screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, XCB_CW_EVENT_MASK, &events);
    const char* names[] = {selection, "VORLIN_SELECTION", "INCR"};
    uint32_t* atoms[] = {&m_selection, &m_property, &m_incr};
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i])), names[i]);
    for (int i = 0; i < 3; ++i) {
        const auto reply = xcbOwned(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        *atoms[i] = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    }
}

X11SelectionReader::~X11SelectionReader()
{
    // No wait for the server to handle what is left: behind a flood that could take long. The
    // window goes with the connection.
    if (m_connection)
        xcb_disconnect(m_connection);
}

unsigned long X11SelectionReader::owner()
{
    if (!m_connection)
        return XCB_WINDOW_NONE;
    const auto reply = xcbOwned(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    return reply ? reply->owner : uint32_t(XCB_WINDOW_NONE);
}

std::optional<QList<QByteArray>> X11SelectionReader::targets(Clock::time_point deadline, Failure* failure)
{
    Failure ignored = Failure::Invalid;
    failure = failure ? failure : &ignored;
    if (!m_connection) {
        *failure = Failure::Refused;
        return std::nullopt;
    }
    Read read(m_connection, deadline);
    const std::optional<Pasteboard::Item> answer = convert(read, "TARGETS", 64 * 1024, failure);
    if (!answer)
        return std::nullopt;
    if (answer->format != 32) {
        *failure = Failure::Refused;
        return std::nullopt;
    }
    // Every name asked for at once, then the answers taken as they come.
    QSet<uint32_t> asked;
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (qsizetype at = 0; at + 4 <= answer->data.size(); at += 4) {
        uint32_t atom = 0;
        std::memcpy(&atom, answer->data.constData() + at, 4);
        if (atom != XCB_ATOM_NONE && !asked.contains(atom)) {
            asked.insert(atom);
            cookies.push_back(xcb_get_atom_name(m_connection, atom));
        }
    }
    QList<QByteArray> names;
    QSet<QByteArray> named;
    for (size_t i = 0; i < cookies.size(); ++i) {
        const auto reply = read.reply<xcb_get_atom_name_reply_t>(cookies[i].sequence);
        if (!reply && read.gaveUp()) {
            for (size_t rest = i + 1; rest < cookies.size(); ++rest)
                xcb_discard_reply(m_connection, cookies[rest].sequence);
            *failure = Failure::TimedOut;
            return std::nullopt;
        }
        const QByteArray name = Read::name(reply.get());
        if (!name.isEmpty() && !named.contains(name)) {
            named.insert(name);
            names.append(name);
        }
    }
    return names;
}

std::optional<Pasteboard::Item> X11SelectionReader::convert(const QByteArray& target, Clock::time_point deadline,
                                                            qsizetype maxBytes, Failure* failure)
{
    Failure ignored = Failure::Invalid;
    failure = failure ? failure : &ignored;
    if (!m_connection) {
        *failure = Failure::Refused;
        return std::nullopt;
    }
    Read read(m_connection, deadline);
    return convert(read, target, maxBytes, failure);
}

std::optional<Pasteboard::Item> X11SelectionReader::convert(Read& read, const QByteArray& target, qsizetype maxBytes,
                                                            Failure* failure)
{
    xcb_delete_property(m_connection, m_window, m_property);
    const auto interned = read.reply<xcb_intern_atom_reply_t>(
        xcb_intern_atom(m_connection, 0, uint16_t(target.size()), target.constData()).sequence);
    if (!interned) {
        *failure = Failure::TimedOut;
        return std::nullopt;
    }
    const uint32_t targetAtom = interned->atom;
    const unsigned int asked =
        xcb_convert_selection(m_connection, m_window, m_selection, targetAtom, m_property, XCB_CURRENT_TIME).sequence;
    std::optional<uint32_t> property;
    const bool answered = read.wait(
        [&](const xcb_generic_event_t& event) {
            if (typeOf(event) != XCB_SELECTION_NOTIFY || !isAfter(event, asked))
                return;
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (notify.requestor == m_window && notify.selection == m_selection && notify.target == targetAtom)
                property = notify.property;
        },
        [&] { return property.has_value(); });
    if (!answered || *property == XCB_ATOM_NONE) {
        *failure = answered ? Failure::Refused : Failure::TimedOut;
        return std::nullopt;
    }
    // The answer's own property change came before it and was dropped; later ones are INCR chunks.
    std::optional<Pasteboard::Item> item = takeProperty(read, maxBytes, failure);
    if (!item)
        return std::nullopt;
    item->target = target;
    if (item->type == "INCR") {
        const std::optional<QByteArray> data = receiveIncrementally(read, *item, maxBytes, failure);
        if (!data)
            return std::nullopt;
        item->data = *data;
    }
    return item;
}

std::optional<Pasteboard::Item> X11SelectionReader::takeProperty(Read& read, qsizetype maxBytes, Failure* failure)
{
    // Its size first (a read of length 0 answers with all of it still to come).
    const auto measured = read.property(m_window, m_property, 0, 0);
    if (!measured) {
        *failure = Failure::TimedOut;
        return std::nullopt;
    }
    if (measured->type == XCB_ATOM_NONE) {
        *failure = Failure::Refused;
        return std::nullopt;
    }
    if (measured->bytes_after > static_cast<uint32_t>(std::min<qsizetype>(maxBytes, UINT32_MAX))) {
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_flush(m_connection);
        *failure = Failure::TooLarge;
        return std::nullopt;
    }
    Pasteboard::Item item;
    item.format = measured->format;
    QByteArray data;
    data.reserve(qsizetype(measured->bytes_after));
    for (;;) {
        const auto chunk = read.property(m_window, m_property, uint32_t(data.size() / 4), 1 << 20);
        if (!chunk) {
            *failure = Failure::TimedOut;
            return std::nullopt;
        }
        if (chunk->type == XCB_ATOM_NONE) {
            *failure = Failure::Refused;
            return std::nullopt;
        }
        item.format = chunk->format;
        data.append(static_cast<const char*>(xcb_get_property_value(chunk.get())),
                    xcb_get_property_value_length(chunk.get()));
        // The owner may have added to it since it was measured.
        if (data.size() > maxBytes) {
            xcb_delete_property(m_connection, m_window, m_property);
            xcb_flush(m_connection);
            *failure = Failure::TooLarge;
            return std::nullopt;
        }
        if (chunk->bytes_after == 0) {
            item.type = read.atomName(chunk->type);
            break;
        }
    }
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_flush(m_connection);
    item.data = data;
    return item;
}

std::optional<QByteArray> X11SelectionReader::receiveIncrementally(Read& read, Pasteboard::Item& item,
                                                                   qsizetype maxBytes, Failure* failure)
{
    QByteArray data;
    bool changed = false;
    const auto notice = [&](const xcb_generic_event_t& event) {
        if (typeOf(event) != XCB_PROPERTY_NOTIFY)
            return;
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        changed = changed
                  || (property.window == m_window && property.atom == m_property
                      && property.state == XCB_PROPERTY_NEW_VALUE);
    };
    for (;;) {
        if (!read.wait(notice, [&] { return changed; })) {
            *failure = Failure::TimedOut;
            return std::nullopt;
        }
        // Notices that come while a chunk is read name what that read takes: an owner that writes
        // on without waiting for our delete would otherwise queue them faster than they are read.
        const std::optional<Pasteboard::Item> chunk = takeProperty(read, maxBytes - data.size(), failure);
        changed = false;
        if (!chunk && *failure == Failure::Refused)
            continue; // its notice came after the read before had taken its chunk
        if (!chunk)
            return std::nullopt;
        item.type = chunk->type;
        item.format = chunk->format;
        if (chunk->data.isEmpty())
            return data;
        data += chunk->data;
    }
}
