#include "X11SelectionReader.h"

#include "platform/x11/X11PropertyData.h"
#include "platform/x11/XlibErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <cstring>

namespace {

using Clock = Pasteboard::Clock;

// Waits for the next event of that type on the window which the predicate accepts; every other
// event is dropped. The queue is emptied before sleeping: an event Xlib or xcb has already read
// from the socket (a flush can read) would not wake poll, and the wait would last to the deadline.
// The deadline holds while events keep coming too.
template <typename Accept>
bool waitFor(Display* display, Window window, int type, Clock::time_point deadline, XEvent* event, Accept accept)
{
    for (;;) {
        while (XPending(display)) {
            XNextEvent(display, event);
            if (event->type == type && event->xany.window == window && accept(*event))
                return true;
            if (Clock::now() >= deadline)
                return false;
        }
        // A failed connection brings nothing more, and its socket stays readable for ever.
        if (xcb_connection_has_error(XGetXCBConnection(display)))
            return false;
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            return false;
        pollfd connection{.fd = ConnectionNumber(display), .events = POLLIN};
        ::poll(&connection, 1, int(remaining.count()));
    }
}

} // namespace

X11SelectionReader::X11SelectionReader(const char* selection)
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    XlibErrorTrap::adopt(m_display);
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, m_window, PropertyChangeMask);
    m_selection = XInternAtom(m_display, selection, False);
    m_property = XInternAtom(m_display, "VORLIN_SELECTION", False);
    m_incr = XInternAtom(m_display, "INCR", False);
}

X11SelectionReader::~X11SelectionReader()
{
    if (!m_display)
        return;
    XlibErrorTrap::close(m_display); // its window too
}

unsigned long X11SelectionReader::owner()
{
    return m_display ? XGetSelectionOwner(m_display, m_selection) : None;
}

std::optional<QList<QByteArray>> X11SelectionReader::targets(Clock::time_point deadline, Failure* failure)
{
    const std::optional<Pasteboard::Item> answer = convert("TARGETS", deadline, 64 * 1024, failure);
    if (!answer)
        return std::nullopt;
    if (answer->format != 32) {
        if (failure)
            *failure = Failure::Refused;
        return std::nullopt;
    }
    QList<QByteArray> names;
    for (qsizetype at = 0; at + 4 <= answer->data.size(); at += 4) {
        uint32_t atom = 0;
        std::memcpy(&atom, answer->data.constData() + at, 4);
        const QByteArray name = X11PropertyData::atomName(m_display, atom);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

std::optional<Pasteboard::Item> X11SelectionReader::takeProperty(qsizetype maxBytes, Failure* failure)
{
    Atom type = None;
    int format = 0;
    unsigned long units = 0;
    unsigned long size = 0;
    unsigned char* chunk = nullptr;
    // Its size first (a read of length 0 answers with all of it still to come).
    const bool present = XGetWindowProperty(m_display, m_window, m_property, 0, 0, False, AnyPropertyType, &type,
                                            &format, &units, &size, &chunk)
                             == Success
                         && type != None;
    if (chunk)
        XFree(chunk);
    if (!present) {
        *failure = Failure::Refused;
        return std::nullopt;
    }
    if (size > static_cast<unsigned long>(maxBytes)) {
        XDeleteProperty(m_display, m_window, m_property);
        *failure = Failure::TooLarge;
        return std::nullopt;
    }
    Pasteboard::Item item;
    item.format = format;
    item.type = X11PropertyData::atomName(m_display, type);
    QByteArray data;
    data.reserve(qsizetype(size));
    long offset = 0; // in 32-bit units, as XGetWindowProperty counts
    for (;;) {
        unsigned long after = 0;
        if (XGetWindowProperty(m_display, m_window, m_property, offset, 1 << 20, False, AnyPropertyType, &type, &format,
                               &units, &after, &chunk)
                != Success
            || type == None) {
            if (chunk)
                XFree(chunk);
            *failure = Failure::Refused;
            return std::nullopt;
        }
        data += X11PropertyData::fromXlib(format, chunk, units);
        XFree(chunk);
        // The owner may have added to it since it was measured.
        if (data.size() > maxBytes) {
            XDeleteProperty(m_display, m_window, m_property);
            *failure = Failure::TooLarge;
            return std::nullopt;
        }
        if (after == 0)
            break;
        offset = long(data.size() / 4);
    }
    XDeleteProperty(m_display, m_window, m_property);
    item.data = data;
    return item;
}

std::optional<QByteArray> X11SelectionReader::receiveIncrementally(Pasteboard::Item& item, Clock::time_point deadline,
                                                                   qsizetype maxBytes, Failure* failure)
{
    QByteArray data;
    XEvent event;
    for (;;) {
        const bool arrived = Clock::now() < deadline
                             && waitFor(m_display, m_window, PropertyNotify, deadline, &event, [this](const XEvent& e) {
                                    return e.xproperty.atom == m_property && e.xproperty.state == PropertyNewValue;
                                });
        if (!arrived) {
            *failure = Failure::TimedOut;
            return std::nullopt;
        }
        // Notices queued so far name what the read below takes: an owner that writes on without
        // waiting for our delete would otherwise queue them faster than they are read.
        while (XCheckTypedWindowEvent(m_display, m_window, PropertyNotify, &event)) {
        }
        const std::optional<Pasteboard::Item> chunk = takeProperty(maxBytes - data.size(), failure);
        if (!chunk && *failure == Failure::Refused)
            continue; // its notice came after the read before had taken its chunk
        if (!chunk)
            return std::nullopt;
        if (chunk->data.isEmpty()) {
            item.type = chunk->type;
            item.format = chunk->format;
            return data;
        }
        data += chunk->data;
        item.type = chunk->type;
        item.format = chunk->format;
    }
}

std::optional<Pasteboard::Item> X11SelectionReader::convert(const QByteArray& target, Clock::time_point deadline,
                                                            qsizetype maxBytes, Failure* failure)
{
    Failure ignored = Failure::Invalid;
    failure = failure ? failure : &ignored;
    if (!m_display) {
        *failure = Failure::Refused;
        return std::nullopt;
    }
    // Left over from an earlier read that gave up: never mistaken for this one's.
    XSync(m_display, True);
    XDeleteProperty(m_display, m_window, m_property);
    const Atom targetAtom = XInternAtom(m_display, target.constData(), False);
    XConvertSelection(m_display, m_selection, targetAtom, m_property, m_window, CurrentTime);
    XEvent event;
    const bool answered = waitFor(m_display, m_window, SelectionNotify, deadline, &event, [&](const XEvent& e) {
        return e.xselection.selection == m_selection && e.xselection.target == targetAtom;
    });
    if (!answered || event.xselection.property == None) {
        *failure = answered ? Failure::Refused : Failure::TimedOut;
        return std::nullopt;
    }
    // The answer's own property change came before it and was dropped; later ones are INCR chunks.
    std::optional<Pasteboard::Item> item = takeProperty(maxBytes, failure);
    if (!item)
        return std::nullopt;
    item->target = target;
    if (item->type == "INCR") {
        const std::optional<QByteArray> data = receiveIncrementally(*item, deadline, maxBytes, failure);
        if (!data)
            return std::nullopt;
        item->data = *data;
    }
    return item;
}
