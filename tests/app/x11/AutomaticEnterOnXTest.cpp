// The automatic Enter as a window of ours receives it from the X server, under openbox, pressed on
// the typing thread over that thread's own keys.
#include "app/AutomaticEnter.h"

#include "app/TextInsertion.h"
#include "platform/x11/Workspace.h"
#include "support/ApiTestFixture.h"
#include "support/ManualScheduler.h"
#include "support/WindowManager.h"
#include "support/XTestInput.h"

#include <QKeyEvent>
#include <QRasterWindow>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// Notes "press Return shift", "release Shift", … for every key it receives.
class KeyWindow : public QRasterWindow {
public:
    QStringList keys;

    QStringList returns() const { return keys.filter(QStringLiteral("Return")); }

protected:
    void keyPressEvent(QKeyEvent* event) override { note(QStringLiteral("press"), event); }
    void keyReleaseEvent(QKeyEvent* event) override { note(QStringLiteral("release"), event); }

private:
    void note(const QString& what, const QKeyEvent* event)
    {
        QString name = event->key() == Qt::Key_Return  ? QStringLiteral("Return")
                       : event->key() == Qt::Key_Shift ? QStringLiteral("Shift")
                       : event->key() == Qt::Key_Control ? QStringLiteral("Control")
                                                         : QString::number(event->key());
        const std::pair<Qt::KeyboardModifier, const char*> modifiers[] = {
            {Qt::ShiftModifier, " shift"}, {Qt::ControlModifier, " control"}, {Qt::AltModifier, " alt"}};
        for (const auto& [modifier, suffix] : modifiers) {
            if (event->key() == Qt::Key_Return && event->modifiers() & modifier)
                name += QLatin1String(suffix);
        }
        keys.append(what + QLatin1Char(' ') + name);
    }
};

class AutomaticEnterOnXTest : public ApiTestFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_windowManager.isRunning());
        ApiTestFixture::SetUp();
        settings().setString("/vorlin/over_over/enable", "true");
        ASSERT_TRUE(activate(target));
    }

    bool activate(QWindow& window)
    {
        window.resize(300, 200);
        window.show();
        window.requestActivate();
        return waitUntil([&] { return Workspace::shared().activeWindowId() == window.winId() && window.isActive(); });
    }

    // Asks for the press after a result; once the focus is read, the 0.8 s pass on the manual clock.
    void requestPress()
    {
        enter.handleOverOverIfNeeded({.text = "好", .over_over = true}, [this] { ++finished; });
        ASSERT_TRUE(waitUntil([&] { return scheduler.pendingCount() == 1; }));
    }
    // The press, due at once, and its end.
    void pressAfterResult()
    {
        const int before = finished;
        requestPress();
        scheduler.advance(800ms);
        ASSERT_TRUE(waitUntil([&] { return finished == before + 1; }));
    }

    ManualScheduler scheduler;
    std::atomic<bool> trusted = true;
    int finished = 0; // presses over or left out
    KeyWindow target;
    AutomaticEnter enter{{
        .scheduleOnMain = scheduler.scheduler(),
        .onTypingThread = [this](std::function<void(const AutomaticEnter::Keys&)> job) {
            TextInsertion::standard().withTypingKeys([this, job](const AutomaticEnter::Keys& typingKeys) {
                AutomaticEnter::Keys keys = typingKeys;
                keys.isTrusted = [this] { return trusted.load(); };
                job(keys);
            });
        },
    }};

private:
    WindowManager m_windowManager;
};

} // namespace

TEST_F(AutomaticEnterOnXTest, EachKeyTypeArrivesInOrder)
{
    const std::pair<QString, QStringList> cases[] = {
        {"enter", {"press Return", "release Return"}},
        {"shift_enter", {"press Shift", "press Return shift", "release Return shift", "release Shift"}},
        {"ctrl_enter", {"press Control", "press Return control", "release Return control", "release Control"}},
    };
    for (const auto& [keyType, keys] : cases) {
        settings().setString("/vorlin/over_over/key_type", keyType);
        target.keys.clear();
        pressAfterResult();
        EXPECT_TRUE(waitUntil([&] { return target.keys.size() == keys.size(); })) << keyType.toStdString();
        TestEnvironment::spin(50ms);
        EXPECT_EQ(target.keys, keys) << keyType.toStdString();
    }
}

// The user still holds a modifier when the press is due: Alt beyond a plain Enter (Alt+Enter is
// another command), Left Control on the very key Control+Enter posts (its release would end the
// user's hold). The press waits on the typing thread while the main thread goes on, and once the
// key is up within the wait it goes out as configured.
TEST_F(AutomaticEnterOnXTest, APressWaitsForTheUsersModifiersWithoutHoldingTheMainThread)
{
    const struct {
        const char* keyType;
        quint32 held;
        QStringList returns;
    } cases[] = {
        {"enter", XK_Alt_L, {"press Return", "release Return"}},
        {"ctrl_enter", XK_Control_L, {"press Return control", "release Return control"}},
    };
    XTestInput user{XTestInput::Source::UserDevices};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyType);
        settings().setString("/vorlin/over_over/key_type", c.keyType);
        target.keys.clear();
        const int held = user.keycode(c.held);
        user.key(held, true);
        const int before = finished;
        requestPress();
        scheduler.advance(800ms); // returns at once: the press waits elsewhere
        TestEnvironment::spin(300ms);
        EXPECT_EQ(finished, before) << "the press waits for the key";
        EXPECT_TRUE(target.returns().isEmpty()) << "no Return over the held key";
        EXPECT_TRUE(user.isKeyDown(held));
        user.key(held, false);
        EXPECT_TRUE(waitUntil([&] { return finished == before + 1 && target.returns().size() == c.returns.size(); }));
        TestEnvironment::spin(50ms);
        EXPECT_EQ(target.returns(), c.returns);
    }
}

TEST_F(AutomaticEnterOnXTest, NothingArrivesWithoutTrustOrAfterTheFocusMoved)
{
    trusted = false;
    pressAfterResult();
    trusted = true;
    KeyWindow other;
    requestPress();
    ASSERT_TRUE(activate(other));
    scheduler.advance(800ms);
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
    TestEnvironment::spin(300ms);
    EXPECT_TRUE(target.keys.isEmpty());
    EXPECT_TRUE(other.keys.isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 焦点已变化，跳过模拟按键")));
}

TEST_F(AutomaticEnterOnXTest, NothingGoesToAClientHoldingTheKeyboard)
{
    // A client that grabs the keyboard (an open menu, a virtual machine's viewer, a locker) would
    // take a key posted now.
    Display* locker = XOpenDisplay(nullptr);
    ASSERT_TRUE(locker);
    ASSERT_EQ(XGrabKeyboard(locker, DefaultRootWindow(locker), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(locker, False);
    pressAfterResult();
    TestEnvironment::spin(300ms);
    XSync(locker, False);
    int lockerKeys = 0;
    while (XPending(locker) > 0) {
        XEvent event;
        XNextEvent(locker, &event);
        lockerKeys += event.type == KeyPress || event.type == KeyRelease;
    }
    EXPECT_EQ(lockerKeys, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 键盘被其他程序占用（如打开的菜单或虚拟机窗口），跳过模拟按键")));
    XUngrabKeyboard(locker, CurrentTime);
    XCloseDisplay(locker);
    EXPECT_TRUE(target.keys.isEmpty());
}
