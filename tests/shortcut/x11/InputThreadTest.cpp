// The X11 monitor reads and judges input on a thread of its own: keys the handlers do not want
// never reach the main thread, and every event keeps the server's time of it, however late the
// main thread takes it. The user's keys are pressed on the server's own keyboard.
#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputMonitor.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using KeyEventType = InputMonitor::KeyEventType;

class InputThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
        ASSERT_TRUE(m_user.isConnected());
        ASSERT_EQ(m_monitor.availability().state, InputMonitor::State::Running);
    }
    void TearDown() override
    {
        for (quint32 keysym : {XK_Shift_L, XK_Control_R, XK_a}) {
            if (const int keycode = m_user.keycode(keysym); m_user.isKeyDown(keycode))
                m_user.key(keycode, false);
        }
    }

    // Everything the server sent so far has been handed to the handlers.
    void sync()
    {
        m_monitor.keyboards();
        bool handled = false;
        QMetaObject::invokeMethod(qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return handled; }));
    }

    XTestInput m_user{XTestInput::Source::UserDevices}; // used by one thread at a time
    X11InputMonitor m_monitor{{}};
};

} // namespace

TEST_F(InputThreadTest, KeysTypedWithoutAModifierReachNoHandlerThatWantsOnlyTheOthers)
{
    QStringList seen;
    const auto wants = InputMonitor::Wants::KeysWithModifiersHeld;
    m_monitor.addKeyMonitor(
        [&seen](const InputMonitor::KeyEvent& event) {
            const char* type = event.type == KeyEventType::KeyDown ? "down" : event.type == KeyEventType::KeyUp ? "up" : "flags";
            seen.append(QStringLiteral("%1 %2").arg(type).arg(event.keyCode));
        },
        wants);
    m_monitor.addPressObserver([&seen](const InputMonitor::Press& press) { seen.append(press.isModifier ? "press modifier" : "press"); },
                               wants);
    m_monitor.addKeyInputObserver([&seen](const InputMonitor::KeyInput&) { seen.append("input"); }, wants);
    const int a = m_user.keycode(XK_a), shift = m_user.keycode(XK_Shift_L);

    struct Case {
        const char* name;
        std::function<void()> type;
        QStringList seen;
    };
    const Case cases[] = {
        {"a alone", [&] { m_user.tap(a); }, {}},
        {"Shift+A",
         [&] {
             m_user.key(shift, true);
             m_user.tap(a);
             m_user.key(shift, false);
         },
         {"press modifier", "input", "flags 56", "press", "input", "down 0", "input", "up 0", "input", "flags 56"}},
        {"A held over Shift's release",
         [&] {
             m_user.key(shift, true);
             m_user.key(a, true);
             m_user.key(shift, false);
             m_user.key(a, false);
             m_user.tap(a);
         },
         {"press modifier", "input", "flags 56", "press", "input", "down 0", "input", "flags 56", "input", "up 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.type();
        sync();
        EXPECT_EQ(seen, c.seen);
        seen.clear();
    }
}

TEST_F(InputThreadTest, AKeyHeldWhileTheMainThreadIsBusyIsAsLongAsTheServerSawIt)
{
    QList<InputMonitor::Clock::time_point> times; // of Control's press and release
    m_monitor.addKeyMonitor([&times](const InputMonitor::KeyEvent& event) {
        if (event.type == KeyEventType::FlagsChanged)
            times.append(event.time);
    });
    const int control = m_user.keycode(XK_Control_R);
    const InputMonitor::Clock::time_point before = InputMonitor::Clock::now();
    std::thread user([&] {
        m_user.key(control, true);
        std::this_thread::sleep_for(550ms);
        m_user.key(control, false);
    });
    std::this_thread::sleep_for(1200ms); // busy: the events wait for the main thread
    user.join();
    const InputMonitor::Clock::time_point resumed = InputMonitor::Clock::now();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return times.size() == 2; }));
    // Each time is placed by the smallest delay seen so far, which a loaded machine moves.
    EXPECT_GE(times[1] - times[0], 500ms) << "held for " << (times[1] - times[0]).count() << " ns";
    EXPECT_GE(times[0], before - 20ms);
    EXPECT_LT(times[1], resumed) << "the release happened before the main thread was free";
}
