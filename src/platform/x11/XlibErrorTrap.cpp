#include "XlibErrorTrap.h"

#include <X11/Xlib.h>

#include <mutex>
#include <unordered_map>

namespace {

struct Connection {
    int trapDepth = 0;
    int firstError = 0; // while a trap is set
};

std::mutex connectionsMutex;
std::unordered_map<Display*, Connection> connections; // guarded by connectionsMutex
XErrorHandler previousHandler = nullptr;                // set once, under connectionsMutex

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

} // namespace

void XlibErrorTrap::adopt(Display* display)
{
    std::lock_guard lock(connectionsMutex);
    static std::once_flag installed;
    std::call_once(installed, [] { previousHandler = XSetErrorHandler(&handleError); });
    connections[display] = {};
}

void XlibErrorTrap::forget(Display* display)
{
    std::lock_guard lock(connectionsMutex);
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
