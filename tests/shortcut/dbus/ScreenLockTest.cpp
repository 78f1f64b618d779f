// The screen lock against a fake screen saver on the test session bus, and what it does to the
// hot keys and the middle button.
#include "platform/system/ScreenLock.h"
#include "platform/x11/ScreenLockPolicy.h"
#include "shortcut/ShortcutTestStack.h"
#include "shortcut/dbus/FakeLogind.h"
#include "support/FakeInputMonitor.h"
#include "support/FakeScreenSaver.h"

#include <gtest/gtest.h>

namespace {

constexpr quint32 kControl = 59;

class ScreenLockTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so nothing runs against a missing bus.
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run inside scripts/test-env";
    }
    // Sets the session bus alone, leaving the other options at their defaults; the logind test
    // builds its own locks instead.
    std::unique_ptr<ScreenLock> screenLock()
    {
        return std::make_unique<ScreenLock>(ScreenLock::Options{.sessionBus = QDBusConnection::sessionBus()});
    }
};

} // namespace

TEST_F(ScreenLockTest, WhileLockedNothingRunsAndWhatWasHeldEndsAtTheSwitch)
{
    FakeScreenSaver saver;
    ASSERT_TRUE(saver.isRegistered());
    const auto lock = screenLock();
    ScreenLockPolicy policy({.screenLock = lock.get()});
    FakeInputMonitor monitor;
    // Declared last because it holds pointers to the policy and the monitor, so it is destroyed
    // before them.
    ShortcutTestStack stack(monitor, {.lockPolicy = &policy});
    stack.registerNoted(5);
    stack.noteMiddleButton();
    stack.mouse.startMonitoring();
    using Mouse = InputMonitor::MouseEventType;

    // The button first: going down under a held Control it would make Control's press a shortcut.
    monitor.mouse(Mouse::OtherMouseDown, 2);
    monitor.flagsChanged(kControl, InputMonitor::ControlFlag);
    EXPECT_EQ(stack.takeCalls(), (QStringList{QStringLiteral("middle down"), QStringLiteral("5 down")}));

    saver.setActive(true);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lock->isLocked(); }));
    // Both presses end through their cancel handlers: key type 5 gives "5 lock", not "5 up".
    EXPECT_EQ(stack.takeCalls(), (QStringList{QStringLiteral("5 lock"), QStringLiteral("middle lock")}))
        << "ended, not released: nothing said at the lock screen is a dictation";
    // The first two events release what was held when the lock came, and the rest are a full new
    // press of each. None may be noted. Everything is up again at the end, so the presses after
    // unlocking are fresh ones.
    monitor.flagsChanged(kControl, 0);
    monitor.mouse(Mouse::OtherMouseUp, 2);
    monitor.flagsChanged(kControl, InputMonitor::ControlFlag);
    monitor.mouse(Mouse::OtherMouseDown, 2);
    monitor.mouse(Mouse::OtherMouseUp, 2);
    monitor.flagsChanged(kControl, 0);
    EXPECT_EQ(stack.takeCalls(), QStringList());

    saver.setActive(false);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !lock->isLocked(); }));
    // The same handlers answer again without being registered anew.
    monitor.mouse(Mouse::OtherMouseDown, 2);
    monitor.flagsChanged(kControl, InputMonitor::ControlFlag);
    EXPECT_EQ(stack.takeCalls(), (QStringList{QStringLiteral("middle down"), QStringLiteral("5 down")}));
}

TEST_F(ScreenLockTest, ASaverActiveBeforeWeAskCountsAndOneThatLeavesUnlocks)
{
    // Held by pointer so that the test can take the saver off the bus halfway through.
    auto saver = std::make_unique<FakeScreenSaver>();
    ASSERT_TRUE(saver->isRegistered());
    // Active before the lock object exists, so no later change signal can report it; the lock has
    // to find out the current state itself.
    saver->setActive(true);
    const auto lock = screenLock();
    int changes = 0;
    QObject::connect(lock.get(), &ScreenLock::lockedChanged, [&] { ++changes; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lock->isLocked(); }));
    saver.reset();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !lock->isLocked(); }));
    // One change to locked and one to unlocked; a repeated report of the same state would raise
    // the count.
    EXPECT_EQ(changes, 2);
}

TEST_F(ScreenLockTest, LogindsLockedHintOfOurSessionCountsToo)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS")) << "run inside scripts/test-env";
    {
        // The inner scope ends this fake before the second one claims the same service and
        // connection name. The lock, declared after it, goes first.
        FakeLogind logind(false);
        ASSERT_TRUE(logind.isRegistered());
        ScreenLock lock({.systemBus = QDBusConnection::systemBus(), .sessionId = QStringLiteral("1")});
        logind.setLocked(true);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lock.isLocked(); }));
        logind.setLocked(false);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !lock.isLocked(); }));
    }
    // Locked from the start and never switched, so no signal is sent and the hint must be read.
    // The fake ignores the process number, so any value finds the session.
    FakeLogind logind(true);
    ScreenLock byProcess({.systemBus = QDBusConnection::systemBus(), .processId = 4242});
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return byProcess.isLocked(); }));
}
