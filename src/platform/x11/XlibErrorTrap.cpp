#include "XlibErrorTrap.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <mutex>
#include <unordered_map>

namespace {

struct Connection {
    int trapDepth = 0;
    int firstError = 0; // while a trap is set
};

// Recursive: Xlib calls the handlers from inside XCloseDisplay, which close() runs under it.
std::recursive_mutex connectionsMutex;
std::unordered_map<Display*, Connection> connections; // guarded by connectionsMutex
XErrorHandler previousHandler = nullptr;                // set once, under connectionsMutex
XIOErrorHandler previousIOHandler = nullptr;            // set once, under connectionsMutex

bool isAdopted(Display* display)
{
    std::lock_guard lock(connectionsMutex);
    return connections.contains(display);
}

int handleError(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard lock(connectionsMutex);
        const auto found = connections.find(display);
        if (found != connections.end()) {
            if (found->second.trapDepth > 0 && found->second.firstError == 0)
                found->second.firstError = event->error_code;
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

// Xlib calls it once, when the connection fails; the default one ends the process.
int handleIOError(Display* display)
{
    if (isAdopted(display))
        return 0;
    return previousIOHandler ? previousIOHandler(display) : 0;
}

// Called after the I/O error handler; the default one ends the process, a return lets it go on.
void keepRunning(Display*, void*) {}

} // namespace

void XlibErrorTrap::adopt(Display* display)
{
    std::lock_guard lock(connectionsMutex);
    static std::once_flag installed;
    std::call_once(installed, [] {
        previousHandler = XSetErrorHandler(&handleError);
        previousIOHandler = XSetIOErrorHandler(&handleIOError);
    });
    connections[display] = {};
    XSetIOErrorExitHandler(display, &keepRunning, nullptr);
}

void XlibErrorTrap::close(Display* display)
{
    // Still adopted while it closes, for the errors that the close brings (a failed connection's
    // included), and forgotten before another thread's XOpenDisplay can reuse its address.
    std::lock_guard lock(connectionsMutex);
    // Xlib leaves a failed connection locked by the thread that met the failure, and
    // XCloseDisplay from another thread would wait for it for ever: only the socket is closed
    // then, and the Display is left behind.
    if (xcb_connection_has_error(XGetXCBConnection(display)))
        xcb_disconnect(XGetXCBConnection(display));
    else
        XCloseDisplay(display);
    connections.erase(display);
}

XlibErrorTrap::XlibErrorTrap(Display* display)
    : m_display(display)
{
    XSync(m_display, False); // errors of earlier requests are not ours
    std::lock_guard lock(connectionsMutex);
    Connection& connection = connections[m_display];
    if (connection.trapDepth++ == 0)
        connection.firstError = 0;
}

XlibErrorTrap::~XlibErrorTrap()
{
    XSync(m_display, False);
    std::lock_guard lock(connectionsMutex);
    --connections[m_display].trapDepth;
}

int XlibErrorTrap::sync()
{
    XSync(m_display, False);
    std::lock_guard lock(connectionsMutex);
    return connections[m_display].firstError;
}
