// Against the test environment's X server: properties read back exactly as they were written.
#include "platform/x11/X11Connection.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>

namespace {

// Makes a small window that is not mapped and gives its id to the caller, who destroys it. The
// request is not checked, and the server may not have handled it on return. Requests on the same
// connection may use the id at once, since they are handled in order; another connection has to
// wait until the server has caught up.
xcb_window_t createWindow(const X11Connection& x)
{
    const xcb_window_t window = xcb_generate_id(x.get());
    xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, window, x.root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

} // namespace

TEST(X11Connection, APropertyReadsBackAsItsBytesAndNothingMore)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
    const X11Connection x;
    ASSERT_TRUE(x.ok());
    const xcb_window_t window = createWindow(x);
    const X11Connection::Atom cardinals = x.atom("VORLIN_TEST_CARDINALS", true);
    const uint32_t items[] = {7, 0xFF00FF00, 42};
    // The 3 counts items of 32 bits, not bytes: twelve bytes are stored.
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, cardinals, XCB_ATOM_CARDINAL, 32, 3, items);
    // The length is given because the text holds NULs: 4 + 1 + 4 + 1 = 10 bytes. Without it the
    // array would end at the first NUL, after "test".
    const QByteArray wmClass("test\0Test\0", 10);
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());

    EXPECT_EQ(x.property(window, cardinals, XCB_ATOM_CARDINAL),
              QByteArray(reinterpret_cast<const char*>(items), sizeof(items)))
        << "32-bit items: four bytes each";
    EXPECT_EQ(x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING), wmClass);
    // Asked for with the wrong type, the X server names the real type and sends no value, so the
    // result must be empty and not the cardinals' bytes.
    EXPECT_TRUE(x.property(window, cardinals, XCB_ATOM_WINDOW).isEmpty()) << "of another type";
    // Here the atom exists, but the window has no property of that name.
    EXPECT_TRUE(x.property(window, x.atom("VORLIN_TEST_MISSING", true), XCB_ATOM_CARDINAL).isEmpty());
    xcb_destroy_window(x.get(), window);
}

TEST(X11Connection, WhatWasSentOnAConnectionIsHandledBeforeItCloses)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
    const X11Connection reader;
    ASSERT_TRUE(reader.ok());
    const xcb_window_t window = createWindow(reader);
    // Getting the atom needs the server's answer, which comes after it has handled the window's
    // creation. The other connections can therefore write to the window from their first request
    // on.
    const X11Connection::Atom marks = reader.atom("VORLIN_TEST_MARKS", true);
    // Each connection leaves right after writing its one request, as a close sent to another
    // client's window does; the X server drops what a leaving client's socket still holds.
    constexpr int kConnections = 1000;
    for (int i = 0; i < kConnections; ++i) {
        const X11Connection x;
        ASSERT_TRUE(x.ok());
        const char mark = 'x';
        // Appending adds one byte per connection, so the length of the property counts the
        // requests that were handled; one lost request gives 999.
        xcb_change_property(x.get(), XCB_PROP_MODE_APPEND, window, marks, XCB_ATOM_STRING, 8, 1, &mark);
        // The flush hands the request to the socket and does not wait for the server. Any waiting
        // has to happen when x is destroyed at the end of the round.
        xcb_flush(x.get());
    }
    EXPECT_EQ(reader.property(window, marks, XCB_ATOM_STRING).size(), kConnections);
    xcb_destroy_window(reader.get(), window);
}

TEST(X11Connection, TheFocusWindowIsAWindowOrNone)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
    const X11Connection x;
    ASSERT_TRUE(x.ok());
    const xcb_window_t window = createWindow(x);
    // The server gives the focus only to a viewable window, so the first case needs it mapped.
    xcb_map_window(x.get(), window);
    const struct {
        const char* name;
        xcb_window_t focus;
        X11Connection::Window expected;
    } cases[] = {
        {"a window", window, window},
        {"the root, whose keys go to the window under the pointer", x.root(), XCB_NONE},
        {"none", XCB_NONE, XCB_NONE},
        {"following the pointer", XCB_INPUT_FOCUS_POINTER_ROOT, XCB_NONE}, // last: the server's own, for the tests after
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first constant says where the focus goes if the window vanishes. The same constant
        // as the focus itself is 1, neither zero nor a window, so inputFocus() has to turn it into
        // none.
        xcb_set_input_focus(x.get(), XCB_INPUT_FOCUS_POINTER_ROOT, c.focus, XCB_CURRENT_TIME);
        EXPECT_EQ(x.inputFocus(), c.expected);
    }
    xcb_destroy_window(x.get(), window);
}
