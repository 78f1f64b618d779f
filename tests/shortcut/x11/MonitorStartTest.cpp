// Keys typed while the X11 monitor starts: after it has chosen its events, while it still asks
// the server for the keys held and the keyboards.
#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputMonitor.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"

#include <QList>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <poll.h>

#include <chrono>
#include <thread>

namespace {

using KeyEvent = InputMonitor::KeyEvent;
using KeyEventType = InputMonitor::KeyEventType;

// Waits for a monitor's marker window, which it makes right after choosing its events, to be
// made on the root window that `display` watches; false when none comes.
bool waitForMarkerWindow(Display* display)
{
    const auto deadline = std::chrono::steady_clock::now() + TestEnvironment::Patience;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            const XCreateWindowEvent& created = event.xcreatewindow;
            if (event.type == CreateNotify && created.override_redirect && created.x == -1 && created.y == -1
                && created.width == 1 && created.height == 1)
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd socket{.fd = ConnectionNumber(display), .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || ::poll(&socket, 1, int(left.count())) <= 0)
            return false;
    }
}

} // namespace

// The user's Shift, held when the monitor started, is released and a key typed while it reads
// the server's state: both reach it, and Shift does not stick.
TEST(MonitorStart, KeysTypedWhileItStartsReachIt)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
    XTestInput typist;
    ASSERT_TRUE(typist.isConnected());
    const int shift = typist.keycode(XK_Shift_L);
    const int a = typist.keycode(XK_a);
    Display* watcher = XOpenDisplay(nullptr);
    ASSERT_TRUE(watcher);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);

    typist.key(shift, true);
    bool sawMarker = false;
    std::thread typing([&] {
        sawMarker = waitForMarkerWindow(watcher);
        typist.key(shift, false);
        typist.tap(a);
    });
    X11InputMonitor monitor({});
    typing.join();
    XCloseDisplay(watcher);
    ASSERT_TRUE(sawMarker);
    ASSERT_EQ(monitor.availability().state, InputMonitor::State::Running);

    QList<std::pair<KeyEventType, quint32>> keys; // type, modifier flags
    monitor.addKeyMonitor([&keys](const KeyEvent& event) {
        if (event.type != KeyEventType::FlagsChanged)
            keys.append({event.type, event.modifierFlags});
    });
    bool clicked = false; // the forward button, after everything else
    monitor.addMouseMonitor([&clicked](const InputMonitor::MouseEvent& event) {
        clicked = clicked || event.type == InputMonitor::MouseEventType::OtherMouseUp;
    });
    typist.click(9);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return clicked; }));
    EXPECT_EQ(keys, (QList<std::pair<KeyEventType, quint32>>{{KeyEventType::KeyDown, 0}, {KeyEventType::KeyUp, 0}}))
        << "the key is seen, without Shift";
}
