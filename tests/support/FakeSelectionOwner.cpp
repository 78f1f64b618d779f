/*
 * Owns an X selection through its own display connection and answers requests for it on a thread
 * of its own. The constructor takes the selection before starting the thread; from then on only
 * that thread uses the connection until the destructor has joined it. serve() passes each
 * SelectionRequest to answer(), which replies properly, refuses, stays silent, or hands over to
 * sendEndlessly() or flood(). Those two keep the thread busy, so further requests wait until they
 * end.
 */
#include "FakeSelectionOwner.h"

#include "platform/x11/XlibErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr qsizetype kAppendBytes = 4 * 1024 * 1024; // Xlib sends it as a BIG-REQUESTS request
// Bounds both endless answers, which also end early when the owner is being destroyed or the
// requestor's window is gone.
constexpr auto kEndlessFor = 15s;

} // namespace

FakeSelectionOwner::FakeSelectionOwner(const char* selection, QList<Target> targets, Answer targetsAnswer,
                                       std::function<void(const QByteArray& target)> beforeAnswer)
    : m_targets(std::move(targets))
    , m_targetsAnswer(targetsAnswer)
    , m_beforeAnswer(std::move(beforeAnswer))
    , m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    XlibErrorTrap::adopt(m_display); // a requestor's window may go while it is sent to
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    m_selection = XInternAtom(m_display, selection, False);
    XSetSelectionOwner(m_display, m_selection, m_window, CurrentTime);
    // Waits until the server has handled the requests above, so the selection can be asked for as
    // soon as the constructor returns.
    XSync(m_display, False);
    m_thread = std::thread([this] { serve(); });
}

FakeSelectionOwner::~FakeSelectionOwner()
{
    // Stop, join, then close: the thread uses the display until it ends, and its loops, the
    // endless ones included, watch this flag.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_display)
        XlibErrorTrap::close(m_display);
}

bool FakeSelectionOwner::owns()
{
    if (!m_display)
        return false;
    Display* display = XOpenDisplay(nullptr); // the serving thread has the other connection
    if (!display)
        return false;
    // m_window and m_selection are set before the thread starts and not changed later, so they can
    // be read here without the lock.
    const bool owner = XGetSelectionOwner(display, m_selection) == m_window;
    XCloseDisplay(display);
    return owner;
}

QList<QByteArray> FakeSelectionOwner::requests()
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeSelectionOwner::serve()
{
    while (!m_stop) {
        // The 20 ms limit lets an idle thread notice m_stop; without it the destructor would wait
        // for the next X event.
        pollfd connection{.fd = ConnectionNumber(m_display), .events = POLLIN};
        ::poll(&connection, 1, 20);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == SelectionRequest)
                answer(event);
        }
    }
}

void FakeSelectionOwner::answer(const XEvent& event)
{
    const XSelectionRequestEvent& request = event.xselectionrequest;
    char* name = XGetAtomName(m_display, request.target);
    const QByteArray target(name ? name : "");
    XFree(name);
    {
        // Held for the append alone, so m_beforeAnswer, which runs on this thread, may call
        // requests(). Recording comes before answering: a requestor that has its reply finds the
        // target in the list.
        std::lock_guard lock(m_mutex);
        m_requests.append(target);
    }
    if (m_beforeAnswer)
        m_beforeAnswer(target);
    const auto found = std::find_if(m_targets.cbegin(), m_targets.cend(), [&](const Target& t) { return t.name == target; });
    // TARGETS has its own configured answer, and a target that was not listed is refused.
    const Answer answer = target == "TARGETS" ? m_targetsAnswer : found == m_targets.cend() ? Answer::Refusal : found->answer;
    if (answer == Answer::Silence)
        return;
    if (answer == Answer::EventFlood) {
        flood(event);
        return;
    }
    if (answer == Answer::EndlessIncr || answer == Answer::IncrFlood || answer == Answer::IncrNoise) {
        sendEndlessly(event, found->data, answer);
        return;
    }
    // A property of None tells the requestor it was refused. It is replaced below only once the
    // data has been written.
    XSelectionEvent reply{.type = SelectionNotify, .display = m_display, .requestor = request.requestor,
                          .selection = request.selection, .target = request.target, .property = None,
                          .time = request.time};
    const bool data = answer == Answer::Data || answer == Answer::DataThenFlood;
    if (data && target == "TARGETS") {
        std::vector<char*> names{const_cast<char*>("TARGETS")};
        for (const Target& t : m_targets)
            names.push_back(const_cast<char*>(t.name.constData()));
        std::vector<Atom> interned(names.size()); // in one round trip: a list may be long
        XInternAtoms(m_display, names.data(), int(names.size()), False, interned.data());
        // Xlib takes format-32 data as an array of long, even where long is 64 bits wide.
        const std::vector<long> atoms(interned.cbegin(), interned.cend());
        XChangeProperty(m_display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
        reply.property = request.property;
    } else if (data) {
        // Starting from an empty property makes it exist even when there are no bytes to append.
        // With 5 MiB of data and 3 copies, each copy goes out as 4 MiB and 1 MiB: six appends that
        // build one 15 MiB property.
        XChangeProperty(m_display, request.requestor, request.property, request.target, 8, PropModeReplace, nullptr, 0);
        for (qsizetype copy = 0; copy < found->copies; ++copy) {
            for (qsizetype at = 0; at < found->data.size(); at += kAppendBytes) {
                const QByteArray part = found->data.mid(at, kAppendBytes);
                XChangeProperty(m_display, request.requestor, request.property, request.target, 8, PropModeAppend,
                                reinterpret_cast<const unsigned char*>(part.constData()), int(part.size()));
            }
        }
        reply.property = request.property;
    }
    // Sent after the property is written, as the requestor may read it as soon as it is notified.
    XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(m_display);
    if (answer == Answer::DataThenFlood)
        flood(event);
}

// Announces an INCR transfer and then never finishes it: with non-empty data, the zero-length
// chunk that would end it is not written. EndlessIncr follows the protocol and waits for each
// chunk to be deleted; IncrFlood replaces the chunk without waiting; IncrNoise changes an
// unrelated property instead.
void FakeSelectionOwner::sendEndlessly(const XEvent& event, const QByteArray& data, Answer answer)
{
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XlibErrorTrap trap(m_display);
    // Selected before the announcement, so the deletion that starts the transfer is reported to
    // this connection.
    XSelectInput(m_display, request.requestor, PropertyChangeMask);
    const long size = long(data.size());
    XChangeProperty(m_display, request.requestor, request.property, XInternAtom(m_display, "INCR", False), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    XSelectionEvent reply{.type = SelectionNotify, .display = m_display, .requestor = request.requestor,
                          .selection = request.selection, .target = request.target, .property = request.property,
                          .time = request.time};
    XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    const auto end = std::chrono::steady_clock::now() + kEndlessFor;
    const Atom noise = XInternAtom(m_display, "FAKE_OWNER_NOISE", False);
    bool awaitDelete = true; // of the announcement, then of each chunk unless flooding
    for (int sent = 0; !m_stop && std::chrono::steady_clock::now() < end; ++sent) {
        // A sync is a round trip to the server, so it is made once in 4096 passes, beginning with
        // the first.
        if (sent % 4096 == 0) {
            if (trap.sync() != 0)
                break; // the requestor is gone
            // The notices of our own changes, which a flood never looks at: the reader's memory is measured.
            XEvent notice;
            while (answer != Answer::EndlessIncr && XCheckTypedWindowEvent(m_display, request.requestor, PropertyNotify, &notice)) {
            }
        }
        if (awaitDelete) {
            XEvent deleted;
            // Takes only property notices of this window from the queue; other selection requests
            // stay there for serve().
            if (!XCheckTypedWindowEvent(m_display, request.requestor, PropertyNotify, &deleted)) {
                pollfd connection{.fd = ConnectionNumber(m_display), .events = POLLIN};
                ::poll(&connection, 1, 20);
                continue;
            }
            // Our own writes raise notices too, with the state PropertyNewValue; only a deletion
            // of the transfer property asks for the next chunk.
            if (deleted.xproperty.atom != request.property || deleted.xproperty.state != PropertyDelete)
                continue;
        }
        if (answer == Answer::IncrNoise)
            XChangeProperty(m_display, request.requestor, noise, XA_STRING, 8, PropModeReplace, nullptr, 0);
        else
            XChangeProperty(m_display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
        awaitDelete = answer == Answer::EndlessIncr;
    }
}

// Sends client messages to the requestor's window as fast as they can be written. For EventFlood
// they come in place of a SelectionNotify, for DataThenFlood after it.
void FakeSelectionOwner::flood(const XEvent& event)
{
    const Window requestor = event.xselectionrequest.requestor;
    XlibErrorTrap trap(m_display);
    XClientMessageEvent message{.type = ClientMessage, .display = m_display, .window = requestor,
                                .message_type = XInternAtom(m_display, "FAKE_OWNER_FLOOD", False), .format = 32};
    const auto end = std::chrono::steady_clock::now() + kEndlessFor;
    for (int sent = 0; !m_stop && std::chrono::steady_clock::now() < end; ++sent) {
        // The trap gathers the errors of sends to a vanished window; this sync brings them in and
        // also keeps the loop from running far ahead of the server.
        if (sent % 4096 == 0 && trap.sync() != 0)
            break; // the requestor is gone
        XSendEvent(m_display, requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&message));
    }
}
