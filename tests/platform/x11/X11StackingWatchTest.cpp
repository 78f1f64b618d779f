// Against the test environment's X server, where no window manager runs: the test's own clients
// map, move and restack top-level windows around a window of "ours".
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11StackingWatch.h"
#include "support/TestEnvironment.h"

#include <QRect>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using TestEnvironment::waitUntil;

namespace {

// One client's top-level windows; each change is on the server when the call returns.
class Client {
public:
    xcb_window_t show(const QRect& frame, uint16_t windowClass = XCB_WINDOW_CLASS_INPUT_OUTPUT)
    {
        const xcb_window_t id = xcb_generate_id(m_x.get());
        const uint32_t overrideRedirect = 1; // stacked where it is put, as the overlay is
        xcb_create_window(m_x.get(), XCB_COPY_FROM_PARENT, id, m_x.root(), int16_t(frame.x()), int16_t(frame.y()),
                          uint16_t(frame.width()), uint16_t(frame.height()), 0, windowClass, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(m_x.get(), id);
        sync();
        return id;
    }
    void raise(xcb_window_t window)
    {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_x.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
    }
    // Puts another client's window (ours) right under `sibling`.
    void lowerUnder(xcb_window_t window, xcb_window_t sibling)
    {
        const uint32_t below[] = {sibling, XCB_STACK_MODE_BELOW};
        xcb_configure_window(m_x.get(), window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, below);
        sync();
    }
    // Puts the highest window that covers another at the bottom of the root's stack.
    void circulateDown()
    {
        xcb_circulate_window(m_x.get(), XCB_CIRCULATE_LOWER_HIGHEST, m_x.root());
        sync();
    }
    void move(xcb_window_t window, int x, int y)
    {
        const uint32_t position[] = {uint32_t(x), uint32_t(y)};
        xcb_configure_window(m_x.get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        sync();
    }
    void hide(xcb_window_t window)
    {
        xcb_unmap_window(m_x.get(), window);
        sync();
    }
    void showAgain(xcb_window_t window)
    {
        xcb_map_window(m_x.get(), window);
        sync();
    }
    bool ok() const { return m_x.ok(); }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_x.get(), xcb_get_input_focus(m_x.get()), nullptr)); }

    X11Connection m_x;
};

// Our client and another one, and a count of the watch's calls.
class X11StackingWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
        ASSERT_TRUE(ours.ok() && other.ok());
    }

    std::unique_ptr<X11StackingWatch> watch(xcb_window_t window)
    {
        return std::make_unique<X11StackingWatch>(window, [this] { ++calls; });
    }
    // The calls counted once what must not call has had its time.
    int callsSoon()
    {
        TestEnvironment::spin(std::chrono::milliseconds(300));
        return calls;
    }

    Client ours;
    Client other;
    int calls = 0;
};

} // namespace

TEST_F(X11StackingWatchTest, CallsWhenAShownWindowComesInFrontOfOursAndOnlyThen)
{
    const xcb_window_t window = ours.show(QRect(100, 100, 100, 100));
    const auto watching = watch(window);

    const xcb_window_t beside = other.show(QRect(400, 400, 50, 50));
    EXPECT_EQ(callsSoon(), 0) << "a window shown beside ours";
    const xcb_window_t over = other.show(QRect(150, 150, 100, 100));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; })) << "a window shown over ours";

    ours.raise(window);
    other.raise(beside);
    EXPECT_EQ(callsSoon(), 1) << "our own raise, and one beside ours";
    other.raise(over);
    ASSERT_TRUE(waitUntil([&] { return calls == 2; })) << "a window raised over ours";

    ours.raise(window);
    other.move(over, 300, 300);
    other.raise(over);
    EXPECT_EQ(callsSoon(), 2) << "a window above ours that is not over it";
    other.move(over, 120, 120);
    ASSERT_TRUE(waitUntil([&] { return calls == 3; })) << "a window above ours moved over it";

    ours.raise(window);
    other.show(QRect(100, 100, 100, 100), XCB_WINDOW_CLASS_INPUT_ONLY);
    ours.hide(window);
    other.raise(over);
    EXPECT_EQ(callsSoon(), 3) << "a window that draws nothing, and one over our hidden window";
    ours.showAgain(window); // where it was in the stack: under both
    other.move(over, 130, 130);
    EXPECT_TRUE(waitUntil([&] { return calls == 4; })) << "shown again, under a window that moves";
}

TEST_F(X11StackingWatchTest, CallsWhenAnotherClientPutsOursUnderAWindowOverIt)
{
    const xcb_window_t over = other.show(QRect(150, 150, 100, 100));
    const xcb_window_t window = ours.show(QRect(100, 100, 100, 100));
    const auto watching = watch(window);

    // Only events on our own window report these.
    other.lowerUnder(window, over);
    ASSERT_TRUE(waitUntil([&] { return calls == 1; })) << "ours lowered under a window over it";
    ours.move(window, 110, 110); // as the overlay's animations do on every frame
    EXPECT_EQ(callsSoon(), 1) << "our own move under it starts no look";
    ours.raise(window);
    EXPECT_EQ(callsSoon(), 1) << "our own raise over it";
    other.circulateDown(); // ours is the highest window that covers another
    EXPECT_TRUE(waitUntil([&] { return calls == 2; })) << "ours circulated to the bottom";
}
