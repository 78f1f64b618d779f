// The real X11 monitor on an X server of the test's own, which the test ends under it: a failed
// connection is left alone, and the keys it held count as released.
#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputMonitor.h"
#include "support/PrivateXServer.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>

TEST(MonitorOnAGoneServer, StopsReadingAndReleasesTheKeysItHeld)
{
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    X11InputMonitor monitor({});
    ASSERT_EQ(monitor.availability().state, InputMonitor::State::Running);
    QList<quint32> flags; // of each modifier change
    monitor.addKeyMonitor([&flags](const InputMonitor::KeyEvent& event) {
        if (event.type == InputMonitor::KeyEventType::FlagsChanged)
            flags.append(event.modifierFlags);
    });
    {
        // Gone before the server: its own connection would fail with it.
        XTestInput user(XTestInput::Source::UserDevices);
        ASSERT_TRUE(user.isConnected());
        user.key(user.keycode(XK_Control_R), true);
    }
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !flags.isEmpty(); }));
    TestEnvironment::spin(std::chrono::milliseconds(200));
    ASSERT_EQ(flags, QList<quint32>{InputMonitor::ControlFlag}) << "Control is held";

    server.stop();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return monitor.availability().state == InputMonitor::State::ConnectionBroken; }));
    EXPECT_EQ(flags, (QList<quint32>{InputMonitor::ControlFlag, 0})) << "the held Control is up";
    EXPECT_TRUE(monitor.keyboards().isEmpty());
    const int reads = monitor.reads();
    TestEnvironment::spin(std::chrono::milliseconds(500));
    EXPECT_EQ(monitor.reads(), reads) << "the failed connection is still read";
    // The monitor's end closes the failed connection, and the process goes on.
}
