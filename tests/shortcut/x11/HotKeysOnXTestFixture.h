#pragma once

#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputMonitor.h"
#include "shortcut/ShortcutTestStack.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <linux/input.h>

#include <fcntl.h>
#include <unistd.h>

// The real X11 monitor under the test X server, fed by XTest from a connection of its own, with
// an evdev reader whose device is a pipe of input_event records (a built-in keyboard with Fn).
class HotKeysOnXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
        ASSERT_TRUE(m_x.isConnected());
        ASSERT_EQ(::pipe2(m_pipe, O_CLOEXEC), 0);
        auto reader = std::make_unique<FunctionKeyReader>(QString());
        m_functionSource = reader->watch(m_pipe[0], {.busType = BUS_I8042, .vendor = 1452, .product = 544});
        m_monitor = std::make_unique<X11InputMonitor>(X11InputMonitor::Options{.functionKeys = std::move(reader)});
        ASSERT_EQ(m_monitor->availability().state, InputMonitor::State::Running);
        m_functionObserver = m_monitor->addKeyInputObserver([this](const InputMonitor::KeyInput& input) {
            if (input.sourceId == m_functionSource)
                ++m_functionInputs;
        });
        m_stack = std::make_unique<ShortcutTestStack>(*m_monitor, stackOptions());
    }

    void TearDown() override
    {
        for (quint32 keysym : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Super_R}) {
            if (const int keycode = m_x.keycode(keysym); keycode && m_x.isKeyDown(keycode))
                m_x.key(keycode, false);
        }
        m_stack.reset();
        m_monitor.reset();
        ::close(m_pipe[1]);
    }

    virtual ShortcutTestOptions stackOptions() { return {}; }

    int key(quint32 keysym) { return m_x.keycode(keysym); }

    // Waits until the monitor has handled everything the server sent so far, without an event
    // of its own (any key or click would end a held hot key's press): the device query is a round
    // trip, whose reply comes after those events, and the monitor handles what the query brought
    // in at its next turn of the event loop, before a call queued after it.
    void sync()
    {
        m_monitor->keyboards();
        bool handled = false;
        QMetaObject::invokeMethod(qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return handled; }));
    }

    // Runs the action, waits for the monitor and answers the handler calls it caused.
    QStringList after(const std::function<void()>& action)
    {
        action();
        sync();
        return m_stack->takeCalls();
    }

    // Fn through the evdev pipe, with the kernel's EV_SYN after it and an unrelated key before.
    QStringList function(bool pressed)
    {
        const input_event records[] = {
            {.type = EV_KEY, .code = KEY_A, .value = 1},
            {.type = EV_KEY, .code = KEY_FN, .value = pressed ? 1 : 0},
            {.type = EV_SYN, .code = SYN_REPORT, .value = 0},
        };
        const int before = m_functionInputs;
        EXPECT_EQ(::write(m_pipe[1], records, sizeof(records)), ssize_t(sizeof(records)));
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return m_functionInputs > before; }));
        EXPECT_EQ(m_functionInputs, before + 1) << "only Fn leaves the reader";
        return m_stack->takeCalls();
    }

    XTestInput m_x;
    int m_pipe[2] = {-1, -1};
    int m_functionSource = 0;
    int m_functionInputs = 0;
    InputMonitor::MonitorId m_functionObserver = 0;
    std::unique_ptr<X11InputMonitor> m_monitor;
    std::unique_ptr<ShortcutTestStack> m_stack;
};
