#pragma once

#include "platform/x11/KeyboardGrabProbe.h"
#include "platform/x11/X11Connection.h"

// Who holds the keyboard now. A screen locker that tells nobody on D-Bus (i3lock, slock,
// xsecurelock) grabs the keyboard and covers the whole root with override-redirect windows; a
// grab without such a cover is another client's (an open menu, a window switcher, a virtual
// machine's viewer that captured the keyboard): keys posted now would reach it, but the screen is
// not locked. The grab is asked first, without taking the keyboard (KeyboardGrabProbe); the
// root's windows are read only while some client holds a grab.
//
// X connections of its own, opened when made; the keymap changes every client is sent are
// dropped at each question. Threads: one at a time; a question waits for the server (one
// answer, and one more round while a grab is held).
class GrabLockerCheck {
public:
    enum class Keyboard { Invalid = 0, Free, Grabbed, Locked };

    GrabLockerCheck() = default;
    GrabLockerCheck(const GrabLockerCheck&) = delete;
    GrabLockerCheck& operator=(const GrabLockerCheck&) = delete;

    // Free without a display: no key reaches anyone then.
    Keyboard keyboard();
    // The events waiting unread in its connections' queues, taken off as they are counted: for
    // the checks of the promise above.
    int takeUnreadEvents();

private:
    // Shown override-redirect children of the root cover all of it.
    bool isRootCovered();

    KeyboardGrabProbe m_probe;
    X11Connection m_x;
};
