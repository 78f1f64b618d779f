// The automatic Enter as a window of ours receives it from the X server, under openbox.
#include "app/AutomaticEnter.h"

#include "platform/x11/Workspace.h"
#include "support/ApiTestFixture.h"
#include "support/ManualScheduler.h"
#include "support/WindowManager.h"

#include <QKeyEvent>
#include <QRasterWindow>

#include <X11/Xlib.h>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// Notes "press Return shift", "release Shift", … for every key it receives.
class KeyWindow : public QRasterWindow {
public:
    QStringList keys;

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
        if (event->key() == Qt::Key_Return && event->modifiers() & Qt::ShiftModifier)
            name += QStringLiteral(" shift");
        if (event->key() == Qt::Key_Return && event->modifiers() & Qt::ControlModifier)
            name += QStringLiteral(" control");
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

    // The press after a result, 0.8 s later on the manual clock.
    void pressAfterResult()
    {
        enter.handleOverOverIfNeeded({.text = "好", .over_over = true});
        scheduler.advance(800ms);
    }

    ManualScheduler scheduler;
    bool trusted = true;
    KeyWindow target;
    AutomaticEnter enter{{
        .scheduleOnMain = scheduler.scheduler(),
        .workspace = &Workspace::shared(),
        .keys = [this] {
            AutomaticEnter::Keys keys = AutomaticEnter::Keys::standard();
            keys.isTrusted = [this] { return trusted; };
            return keys;
        }(),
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

TEST_F(AutomaticEnterOnXTest, NothingArrivesWithoutTrustOrAfterTheFocusMoved)
{
    trusted = false;
    pressAfterResult();
    trusted = true;
    KeyWindow other;
    enter.handleOverOverIfNeeded({.text = "好", .over_over = true});
    ASSERT_TRUE(activate(other));
    scheduler.advance(800ms);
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
