#pragma once

typedef struct _XDisplay Display;

// X errors on our own Xlib connections. Xlib's default handler ends the process on any error (a
// device or window that vanished between two requests is enough); a connection adopted here
// never does that, and a trap in scope records the first error for its caller to read.
// Errors on connections that are not ours go to the handler that was installed before.
// Each connection is used by one thread at a time (the rule of its owner).
class XlibErrorTrap {
public:
    // Called once per connection, right after opening it; forget() before closing it.
    static void adopt(Display* display);
    static void forget(Display* display);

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
