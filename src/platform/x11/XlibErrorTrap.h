#pragma once

typedef struct _XDisplay Display;

// X errors on our own Xlib connections. Xlib's default handlers end the process on any error (a
// device or window that vanished between two requests is enough) and when a connection fails (the
// server gone, or another client killed ours); a connection adopted here never does that, and a
// trap in scope records the first error for its caller to read. Once a connection has failed,
// Xlib's calls on it return at once without an answer (replies read as zeros) on the thread that
// met the failure, and wait for ever on any other; its owner sees the failure on its xcb
// connection (xcb_connection_has_error) and stops using it.
// Errors on connections that are not ours go to the handlers that were installed before the first
// adopt(); a handler that another library installs later replaces ours for every connection.
// Each connection is used by one thread at a time (the rule of its owner).
class XlibErrorTrap {
public:
    // Called once per connection, right after opening it.
    static void adopt(Display* display);
    // Closes an adopted connection (XCloseDisplay), and with it the windows made on it; a failed
    // one from any thread, without a wait.
    static void close(Display* display);

    explicit XlibErrorTrap(Display* display);
    ~XlibErrorTrap();
    XlibErrorTrap(const XlibErrorTrap&) = delete;
    XlibErrorTrap& operator=(const XlibErrorTrap&) = delete;

    // Waits until the server has handled every request so far; the first error code since the
    // trap was set (0 for none).
    int sync();

private:
    Display* m_display;
};
