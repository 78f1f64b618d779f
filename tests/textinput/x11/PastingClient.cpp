/*
 * Plays an X client that takes the input focus and answers Control+V by reading the clipboard on a
 * set timetable. The constructor uses the connection until the focus is settled; from then on only
 * the serving thread does, until the destructor has joined it. A key press leads from serve to
 * paste, which asks for the targets or the text through convert. The texts read gather under a
 * mutex, where the waiting callers pick them up.
 */
#include "textinput/x11/PastingClient.h"

#include "support/TestEnvironment.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

namespace {

using namespace std::chrono_literals;

// The next event of the type on the window, within the time; the others are dropped.
bool waitForEvent(Display* display, Window window, int type, std::chrono::milliseconds timeout, XEvent* event)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Events may already sit in Xlib's queue while the socket is silent, so the queue is
        // emptied before poll sleeps.
        while (XPending(display)) {
            XNextEvent(display, event);
            if (event->type == type && event->xany.window == window)
                return true;
        }
        // Rounding up turns a remaining 0.3 ms into 1 ms; rounded down it would be 0 and end the
        // wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection{.fd = ConnectionNumber(display), .events = POLLIN};
        ::poll(&connection, 1, int(left.count()));
    }
}

} // namespace

PastingClient::PastingClient(Script script)
    : m_script(script)
    , m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 100, 0, 0, 0xffffff);
    XSelectInput(m_display, m_window, KeyPressMask | StructureNotifyMask | PropertyChangeMask);
    XMapWindow(m_display, m_window);
    XEvent event;
    if (!waitForEvent(m_display, m_window, MapNotify, TestEnvironment::Patience, &event))
        return;
    // Focusing a window that is not yet viewable is an X error, hence the wait for MapNotify
    // first.
    m_ready = TestEnvironment::waitUntil([&] {
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == m_window;
    });
    m_thread = std::thread([this] { serve(); });
}

PastingClient::~PastingClient()
{
    // The thread sees the flag within about 20 ms, or after a paste in progress; the connection
    // may be closed only once it is joined.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_display)
        XCloseDisplay(m_display);
}

std::optional<QString> PastingClient::waitForPaste(std::chrono::milliseconds timeout)
{
    const QList<QString> reads = waitForReads(1, timeout);
    return reads.isEmpty() ? std::nullopt : std::optional(reads.first());
}

QList<QString> PastingClient::waitForReads(qsizetype count, std::chrono::milliseconds timeout)
{
    QList<QString> reads;
    TestEnvironment::waitUntil(
        [&] {
            std::lock_guard lock(m_mutex);
            reads = m_reads;
            return reads.size() >= count;
        },
        timeout);
    return reads;
}

void PastingClient::serve()
{
    // Looked up once: a layout changed later is not followed.
    const KeyCode v = XKeysymToKeycode(m_display, XK_v);
    while (!m_stop) {
        XEvent event;
        if (waitForEvent(m_display, m_window, KeyPress, 20ms, &event) && event.xkey.keycode == v
            && (event.xkey.state & ControlMask))
            paste(event.xkey.time);
    }
}

void PastingClient::paste(unsigned long time)
{
    if (m_script.asksTargets && !convert("TARGETS", time))
        return;
    // A delay of zero still reads the text; only an absent one stops here.
    if (!m_script.textDelay)
        return;
    std::this_thread::sleep_for(*m_script.textDelay);
    const auto read = [&] {
        if (const std::optional<QByteArray> text = convert("UTF8_STRING", time)) {
            std::lock_guard lock(m_mutex);
            m_reads.append(QString::fromUtf8(*text));
        }
    };
    read();
    if (m_script.againAfter) {
        std::this_thread::sleep_for(*m_script.againAfter);
        read();
    }
}

std::optional<QByteArray> PastingClient::convert(const char* target, unsigned long time)
{
    const Atom property = XInternAtom(m_display, "PASTING_CLIENT", False);
    XConvertSelection(m_display, XInternAtom(m_display, "CLIPBOARD", False), XInternAtom(m_display, target, False),
                      property, m_window, time);
    XEvent event;
    if (!waitForEvent(m_display, m_window, SelectionNotify, TestEnvironment::Patience, &event)
        || event.xselection.property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long units = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 1 << 16 allows 262144 bytes. Deleting the property on
    // reading frees it for the next conversion.
    if (XGetWindowProperty(m_display, m_window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &units,
                           &after, &data)
            != Success
        || type == None)
        return std::nullopt;
    // A list of targets comes in format 32 and gives an empty array, which paste still takes as an
    // answer, unlike nullopt.
    const QByteArray bytes(reinterpret_cast<const char*>(data), format == 8 ? qsizetype(units) : 0);
    XFree(data);
    return bytes;
}
