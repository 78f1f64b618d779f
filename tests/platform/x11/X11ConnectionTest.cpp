// Against the test environment's X server: properties read back exactly as they were written.
#include "platform/x11/X11Connection.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>

TEST(X11Connection, APropertyReadsBackAsItsBytesAndNothingMore)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
    const X11Connection x;
    ASSERT_TRUE(x.ok());
    const xcb_window_t window = xcb_generate_id(x.get());
    xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, window, x.root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const X11Connection::Atom cardinals = x.atom("VORLIN_TEST_CARDINALS", true);
    const uint32_t items[] = {7, 0xFF00FF00, 42};
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, cardinals, XCB_ATOM_CARDINAL, 32, 3, items);
    const QByteArray wmClass("test\0Test\0", 10);
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());

    EXPECT_EQ(x.property(window, cardinals, XCB_ATOM_CARDINAL),
              QByteArray(reinterpret_cast<const char*>(items), sizeof(items)))
        << "32-bit items: four bytes each";
    EXPECT_EQ(x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING), wmClass);
    EXPECT_TRUE(x.property(window, cardinals, XCB_ATOM_WINDOW).isEmpty()) << "of another type";
    EXPECT_TRUE(x.property(window, x.atom("VORLIN_TEST_MISSING", true), XCB_ATOM_CARDINAL).isEmpty());
    xcb_destroy_window(x.get(), window);
}
