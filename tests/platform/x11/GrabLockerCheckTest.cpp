// Another client's grab and windows on the test's own X server, and the real locker i3lock.
#include "platform/x11/GrabLockerCheck.h"
#include "platform/x11/KeyboardGrabProbe.h"
#include "support/KeyboardGrabber.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

using Keyboard = GrabLockerCheck::Keyboard;
using TestEnvironment::waitUntil;

namespace {

// Gives the tests a second X client and the rectangle of its screen. The checks in SetUp are
// fatal, so without a display, a connection or a screen size the test body does not run.
class GrabLockerCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
        ASSERT_TRUE(other.ok());
        screen = other.screen();
        ASSERT_FALSE(screen.isEmpty());
    }

    KeyboardGrabber other;
    QRect screen;
};

// A focused window of a client of its own, counting the focus changes it is told of.
class FocusedWindow {
public:
    FocusedWindow()
    {
        // The client picks the window's id itself, so the requests below can use it without
        // waiting for the server.
        m_window = xcb_generate_id(m_x.get());
        // The values must stand in the order of the mask's bits, lowest first: override-redirect
        // (1), then the event mask.
        const uint32_t values[] = {1, XCB_EVENT_MASK_FOCUS_CHANGE};
        xcb_create_window(m_x.get(), XCB_COPY_FROM_PARENT, m_window, m_x.root(), 10, 10, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_x.get(), m_window);
        // The X server refuses the focus to a window that is not viewable, so the map request has
        // to come first. Override-redirect keeps a window manager from holding the mapping back.
        xcb_set_input_focus(m_x.get(), XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(m_x.get(), xcb_get_input_focus(m_x.get()), nullptr));
        focusChanges(); // its own focus-in
    }
    // The focus changes told of since the last call, once the server has sent what it had.
    int focusChanges()
    {
        // The reply itself is thrown away. It comes after the server has handled the earlier
        // requests, and events sent before it are by then in the queue that the loop below
        // empties.
        std::free(xcb_get_input_focus_reply(m_x.get(), xcb_get_input_focus(m_x.get()), nullptr));
        int changes = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x.get())) {
            // The top bit marks an event made by another client's SendEvent; without the mask such
            // an event would match neither type.
            const uint8_t type = event->response_type & 0x7f;
            changes += type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT;
            std::free(event);
        }
        return changes;
    }

private:
    X11Connection m_x;
    xcb_window_t m_window = XCB_NONE;
};

} // namespace

TEST_F(GrabLockerCheckTest, AGrabIsALockerOnlyUnderShownOverrideRedirectWindowsCoveringTheScreen)
{
    const QRect left(0, 0, screen.width() / 2, screen.height());
    // The right half takes what the division leaves: a width of 1365 gives 682 and 683, so no
    // column stays uncovered between the two.
    const QRect right(screen.width() / 2, 0, screen.width() - screen.width() / 2, screen.height());
    struct Case {
        const char* name;
        bool grabbed;
        std::function<void(KeyboardGrabber&)> windows;
        Keyboard expected;
    };
    // Locked needs a grab and shown override-redirect windows that together fill the screen. The
    // rows that expect Grabbed keep the grab and break the cover: no window, half the screen, a
    // managed window, a hidden one.
    const Case cases[] = {
        {"nothing", false, [](KeyboardGrabber&) {}, Keyboard::Free},
        {"a cover without a grab", false, [&](KeyboardGrabber& c) { c.show(screen); }, Keyboard::Free},
        {"a grab alone (a menu)", true, [](KeyboardGrabber&) {}, Keyboard::Grabbed},
        {"a grab under a cover", true, [&](KeyboardGrabber& c) { c.show(screen); }, Keyboard::Locked},
        {"a grab under two halves", true, [&](KeyboardGrabber& c) { c.show(left), c.show(right); }, Keyboard::Locked},
        {"a grab under one half", true, [&](KeyboardGrabber& c) { c.show(left); }, Keyboard::Grabbed},
        {"a grab under a managed window", true, [&](KeyboardGrabber& c) { c.show(screen, false); }, Keyboard::Grabbed},
        {"a grab under a hidden cover", true, [&](KeyboardGrabber& c) { c.hide(c.show(screen)); }, Keyboard::Grabbed},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Made anew in the loop, so a case starts with a client that has neither grabbed nor shown
        // anything.
        KeyboardGrabber locker;
        if (test.grabbed) {
            ASSERT_TRUE(locker.grab());
        }
        test.windows(locker);
        EXPECT_EQ(GrabLockerCheck().keyboard(), test.expected);
    }
}

TEST_F(GrabLockerCheckTest, I3lockIsALockerUntilItEnds)
{
    GrabLockerCheck check;
    {
        // The inner block bounds the locker's life. Free is expected right after it with no wait,
        // so this relies on the destructor not returning while the grab is still held.
        I3Lock locker;
        ASSERT_TRUE(locker.isRunning());
        // A running process may not have grabbed the keyboard or shown its window yet, hence the
        // wait.
        EXPECT_TRUE(waitUntil([&] { return check.keyboard() == Keyboard::Locked; }));
    }
    EXPECT_EQ(check.keyboard(), Keyboard::Free);
}

TEST_F(GrabLockerCheckTest, TheProbeMovesNoFocusAndTakesNoGrab)
{
    FocusedWindow focused;
    KeyboardGrabProbe probe;
    // A grab taken and released as a test would send the focused window a focus-out and a
    // focus-in, which the count below would show.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(probe.isGrabbedByAnotherClient(), false);
    EXPECT_EQ(focused.focusChanges(), 0) << "the focused window saw the keyboard go and come back";
    ASSERT_TRUE(other.grab()) << "the probe left no grab of its own";
    EXPECT_EQ(probe.isGrabbedByAnotherClient(), true);
    // Also proves that the window does count such changes, so the zero above means something.
    EXPECT_GT(focused.focusChanges(), 0) << "another client's grab, as the window sees it";
    other.release();
}

// Keys from one keyboard, then from another, switch the keymap each time, and every client is
// told of each switch: the probe's and the root's connections are asked at every hot key press.
TEST_F(GrabLockerCheckTest, KeymapChangesDoNotPileUpInItsConnections)
{
    XTestInput user{XTestInput::Source::UserDevices};
    XTestInput synthetic;
    ASSERT_TRUE(user.isConnected() && synthetic.isConnected());
    const int shift = user.keycode(XK_Shift_L);
    GrabLockerCheck check;
    // Free comes first because the grab, once taken, is held until the end of the test.
    for (const bool grabbed : {false, true}) {
        SCOPED_TRACE(grabbed ? "grabbed, the root's windows read" : "free");
        if (grabbed) {
            ASSERT_TRUE(other.grab());
        }
        // Twenty taps that alternate between the two sources, so nearly every tap switches the
        // keymap.
        for (int i = 0; i < 10; ++i) {
            user.tap(shift);
            synthetic.tap(shift);
        }
        // Asked before the unread events are counted: the count shows what a call of keyboard()
        // leaves behind in the connections.
        EXPECT_EQ(check.keyboard(), grabbed ? Keyboard::Grabbed : Keyboard::Free);
        EXPECT_EQ(check.takeUnreadEvents(), 0);
    }
    other.release();
}
