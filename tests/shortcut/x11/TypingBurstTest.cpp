// A burst of keys into the real X11 monitor, from another connection on another thread: it is
// read in batches, and must lose nothing, keep the order, and not wait for the burst to end.
#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputMonitor.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"

#include <QList>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <thread>

namespace {

using KeyEvent = InputMonitor::KeyEvent;
using KeyEventType = InputMonitor::KeyEventType;

class TypingBurstTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
        ASSERT_TRUE(m_typist.isConnected());
        ASSERT_EQ(m_monitor.availability().state, InputMonitor::State::Running);
        m_monitor.addKeyMonitor([this](const KeyEvent& event) {
            if (event.type != KeyEventType::FlagsChanged)
                m_keys.append({event.type, event.keyCode});
        });
        m_monitor.addMouseMonitor([this](const InputMonitor::MouseEvent& event) {
            m_clicked = m_clicked || event.type == InputMonitor::MouseEventType::OtherMouseUp;
        });
    }

    XTestInput m_typist; // used by one thread at a time
    X11InputMonitor m_monitor{{}};
    QList<std::pair<KeyEventType, quint32>> m_keys; // type, virtual code
    bool m_clicked = false;
};

} // namespace

TEST_F(TypingBurstTest, EveryKeyArrivesInOrderAndAClickLongAfterTheBurst)
{
    const int a = m_typist.keycode(XK_a);
    const int s = m_typist.keycode(XK_s);
    std::thread typing([&] {
        for (int i = 0; i < 300; ++i)
            m_typist.tap(i % 2 ? s : a);
    });
    const bool arrived = TestEnvironment::waitUntil([&] { return m_keys.size() >= 600; });
    typing.join();
    ASSERT_TRUE(arrived);
    // Long after the last pause has found nothing: the click is for a monitor listening again.
    TestEnvironment::spin(std::chrono::milliseconds(200));
    m_typist.click(9);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_clicked; }));

    QList<std::pair<KeyEventType, quint32>> expected;
    for (int i = 0; i < 300; ++i) {
        const quint32 code = i % 2 ? 1 : 0; // the virtual codes of S and A
        expected.append({{KeyEventType::KeyDown, code}, {KeyEventType::KeyUp, code}});
    }
    EXPECT_EQ(m_keys, expected);
}

// Keys go on coming until a hundred of them have reached the handler, far more than the first
// few that are read before the pauses begin: a reader that waited for a quiet moment would keep
// the typist at it until the patience ran out.
TEST_F(TypingBurstTest, KeysReachTheHandlerWhileTheBurstGoesOn)
{
    const int a = m_typist.keycode(XK_a);
    std::atomic<bool> seen = false;
    std::atomic<bool> stoppedBySeeing = false;
    std::thread typing([&] {
        const auto deadline = std::chrono::steady_clock::now() + TestEnvironment::Patience;
        while (!seen && std::chrono::steady_clock::now() < deadline)
            m_typist.tap(a);
        stoppedBySeeing = bool(seen);
    });
    const bool arrived = TestEnvironment::waitUntil([&] { return m_keys.size() >= 100; });
    seen = true;
    typing.join();
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(stoppedBySeeing) << "the keys arrived only once the typist stopped";
}
