#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <vector>

// Windows on the test environment's X server, with the properties applications set, and the root
// window properties a window manager would set (no window manager runs there). Every change is
// applied on the server when the call returns. Going away removes the root properties it set;
// its windows go with its connection. Main thread.
class X11TestWindows {
public:
    X11TestWindows(); // on $DISPLAY
    ~X11TestWindows();
    X11TestWindows(const X11TestWindows&) = delete;
    X11TestWindows& operator=(const X11TestWindows&) = delete;

    bool connected() const;

    // An unmapped top-level window without properties.
    xcb_window_t bareWindow();
    // An unmapped top-level window with WM_CLASS, _NET_WM_PID and, when given, _NET_WM_ICON (as
    // 32-bit items: width, height, then the ARGB pixels, repeated).
    xcb_window_t window(const QByteArray& instance, const QByteArray& className, uint32_t pid,
                        const std::vector<uint32_t>& icon = {});
    void destroy(xcb_window_t window);
    // A mapped dock along the top edge of the screen that reserves `height` pixels there, as a
    // desktop panel does; a window manager then takes that room off its work area.
    xcb_window_t topPanel(uint16_t height);
    // A window that owns the selection of that name, as its manager does (a compositing manager
    // owns _NET_WM_CM_S<screen>). Destroying the window gives the selection up.
    xcb_window_t selectionOwner(const char* selection);

    void setActiveWindow(xcb_window_t window);
    void setClientList(const std::vector<xcb_window_t>& windows);
    void removeClientList();
    void setCurrentDesktop(uint32_t desktop);

private:
    xcb_atom_t atom(const char* name);
    void sync();

    xcb_connection_t* m_x = nullptr;
    xcb_window_t m_root = XCB_NONE;
    bool m_setActive = false;
    bool m_setClientList = false;
    bool m_setCurrentDesktop = false;
};
