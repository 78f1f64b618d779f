#pragma once

#include "platform/x11/X11Connection.h"

#include <QProcess>
#include <QRect>

#include <xcb/xcb.h>

// Another client that holds the keyboard, as a menu, a virtual machine's viewer or a locker does:
// it grabs the keyboard for the root and shows override-redirect windows where it is told. Each
// change is on the server when the call returns; its grab and windows go with it.
class KeyboardGrabber {
public:
    bool ok() const { return m_x.ok(); }
    // True when the server gave it the grab.
    bool grab();
    void release();
    xcb_window_t show(const QRect& frame, bool overrideRedirect = true);
    void hide(xcb_window_t window);
    // The root window's size.
    QRect screen();

private:
    void sync();

    X11Connection m_x;
};

// The real screen locker i3lock (not forking, a plain colour), running until it goes away; gone,
// its grab is gone too.
class I3Lock {
public:
    I3Lock();
    ~I3Lock();
    I3Lock(const I3Lock&) = delete;
    I3Lock& operator=(const I3Lock&) = delete;

    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};
