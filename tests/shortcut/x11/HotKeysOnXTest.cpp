// Hot keys and the middle button through the real X11 monitor: XTest input from another
// connection, Fn from the evdev pipe.
#include "shortcut/x11/HotKeysOnXTestFixture.h"
#include "support/FakeInputFolder.h"

#include <QMouseEvent>
#include <QRasterWindow>

#include <X11/XF86keysym.h>

#include <thread>

namespace {

const QStringList kNone;

// Builds the expected side of a comparison from plain literals. A noted call is a hot key's type
// number or "middle", then what happened, as in "5 down", "6 cancel" or "middle up".
QStringList calls(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// A window of ours that notes the middle clicks it receives.
class ClickWindow : public QRasterWindow {
public:
    int middlePresses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::MiddleButton)
            ++middlePresses;
    }
};

} // namespace

TEST_F(HotKeysOnXTest, EveryKeyTypePressesAndReleasesInOrder)
{
    // One key change and exactly the calls it alone must cause. Calls are taken after each step,
    // so one that comes a step early or late fails at the step where it happened.
    struct Step {
        quint32 keysym; // 0: Fn through the evdev pipe
        bool pressed;
        QStringList calls;
    };
    struct Row {
        int keyType;
        QList<Step> steps;
    };
    const auto down = [](int type) { return QStringList{QStringLiteral("%1 down").arg(type)}; };
    const auto up = [](int type) { return QStringList{QStringLiteral("%1 up").arg(type)}; };
    // Types 0 and 1 need two keys: the first one down is silent, the second gives "down", and the
    // first release of either gives "up". Row 1 lets go of Control before Shift, so "1 up" comes
    // with Control and Shift's later release has nothing left to end. The other types are a single
    // key, where each change gives one call.
    const Row rows[] = {
        {0, {{0, true, kNone}, {XK_Shift_L, true, down(0)}, {XK_Shift_L, false, up(0)}, {0, false, kNone}}},
        {1, {{XK_Control_L, true, kNone}, {XK_Shift_L, true, down(1)}, {XK_Control_L, false, up(1)},
             {XK_Shift_L, false, kNone}}},
        {2, {{0, true, down(2)}, {0, false, up(2)}}},
        {3, {{XK_Alt_L, true, down(3)}, {XK_Alt_L, false, up(3)}}},
        {4, {{XK_Super_R, true, down(4)}, {XK_Super_R, false, up(4)}}},
        {5, {{XK_Control_L, true, down(5)}, {XK_Control_L, false, up(5)}}},
        {6, {{XK_Control_R, true, down(6)}, {XK_Control_R, false, up(6)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyType);
        // Leaves only this row's type registered, so every call seen belongs to it.
        m_stack->registry.unregisterAll();
        m_stack->registerNoted(row.keyType);
        for (const Step& step : row.steps) {
            // The two paths need different waits. after() relies on a round trip to the X server,
            // which says nothing about the pipe, so function() instead waits until the monitor has
            // reported the Fn record.
            const QStringList seen = step.keysym ? after([&] { m_x.key(key(step.keysym), step.pressed); })
                                                 : function(step.pressed);
            EXPECT_EQ(seen, step.calls) << "keysym " << step.keysym << (step.pressed ? " down" : " up");
        }
    }
}

// The user's keys and buttons, on the server's own keyboard and mouse: whatever else goes down
// while a modifier-only hot key is held, keys without a virtual code and every button included,
// makes the press a shortcut of the focused application.
TEST_F(HotKeysOnXTest, AnyOtherKeyOrButtonGoingDownMakesAHeldPressAShortcut)
{
    XTestInput user(XTestInput::Source::UserDevices);
    ASSERT_TRUE(user.isConnected());
    // Each row uses exactly one of keysym, button and wheel and leaves the other two 0; pressOther
    // picks the device by the one that is set.
    struct Row {
        const char* what;
        int keyType;
        QList<quint32> held; // in the order pressed
        quint32 keysym;      // 0: the button
        int button;          // of the server's mouse, whose three buttons have no wheel
        int wheel;           // 4 or 5: a step of the XTest pointer's wheel
    };
    const Row rows[] = {
        {"Right Control+Print", 6, {XK_Control_R}, XK_Print, 0, 0},
        {"Right Control+Pause", 6, {XK_Control_R}, XK_Pause, 0, 0},
        {"Right Control+Menu", 6, {XK_Control_R}, XK_Menu, 0, 0},
        {"Right Control+Scroll Lock", 6, {XK_Control_R}, XK_Scroll_Lock, 0, 0},
        {"Right Control+a media key", 6, {XK_Control_R}, XF86XK_AudioPlay, 0, 0},
        {"Right Control+click", 6, {XK_Control_R}, 0, 1, 0},
        {"Right Control+right click", 6, {XK_Control_R}, 0, 3, 0},
        {"Right Control+wheel", 6, {XK_Control_R}, 0, 0, 4},
        {"Right Control+middle click", 6, {XK_Control_R}, 0, 2, 0},
        {"Control+Shift+Print", 1, {XK_Control_L, XK_Shift_L}, XK_Print, 0, 0},
        {"Control+Shift+wheel", 1, {XK_Control_L, XK_Shift_L}, 0, 0, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_stack->registry.unregisterAll();
        m_stack->registerNoted(row.keyType);
        const QString type = QString::number(row.keyType);
        // The held keys together give a single "down". For type 1 Control is silent and Shift
        // completes the pair, so the list is just "1 down".
        EXPECT_EQ(after([&] {
                      for (quint32 keysym : row.held)
                          user.key(key(keysym), true);
                  }),
                  QStringList{type + QStringLiteral(" down")});
        const int other = row.keysym ? key(row.keysym) : 0;
        // A keysym missing from the keymap has keycode 0. Without this stop the row would press no
        // real key and fail below as if the monitor had missed it.
        ASSERT_TRUE(row.button || row.wheel || other) << "the keymap has the key";
        const auto pressOther = [&](bool down) {
            if (row.wheel)
                m_x.button(row.wheel, down);
            else if (row.button)
                user.button(row.button, down);
            else
                user.key(other, down);
        };
        // Going down is enough: the cancel must be there before the other key or button is let go.
        EXPECT_EQ(after([&] { pressOther(true); }), QStringList{type + QStringLiteral(" cancel")});
        // Also leaves nothing held, so the next row starts from an idle keyboard.
        EXPECT_EQ(after([&] {
                      pressOther(false);
                      for (quint32 keysym : row.held)
                          user.key(key(keysym), false);
                  }),
                  kNone)
            << "a cancelled press has no release";
    }
}

TEST_F(HotKeysOnXTest, AKeyHeldASecondIsOnePressAndOneRelease)
{
    m_stack->registerNoted(6);
    // Pressed outside after(), so "6 down" stays in the list and is taken together with the
    // release. A second "6 down" noted during the hold would show there too.
    m_x.key(key(XK_Control_R), true);
    TestEnvironment::spin(std::chrono::milliseconds(1000)); // the holding is what is tested
    EXPECT_EQ(after([&] { m_x.key(key(XK_Control_R), false); }), calls({"6 down", "6 up"}));
}

TEST_F(HotKeysOnXTest, CapsLockBlocksPressesUntilItIsOffAgain)
{
    m_stack->registerNoted(5);
    const int caps = key(XK_Caps_Lock);
    EXPECT_EQ(after([&] { m_x.tap(caps); }), kNone);
    // Its release neither: a release runs only after its press did.
    EXPECT_EQ(after([&] { m_x.tap(key(XK_Control_L)); }), kNone);
    // The second tap turns the lock off, so the same Control tap that was silent above now fires.
    EXPECT_EQ(after([&] { m_x.tap(caps); }), kNone);
    EXPECT_EQ(after([&] { m_x.tap(key(XK_Control_L)); }), calls({"5 down", "5 up"}));
}

TEST_F(HotKeysOnXTest, SwappedCapsAndControlMakeTheCapsKeyAControl)
{
    // Looked up before the swap, because a keycode names the physical key. Afterwards the Caps
    // Lock symbol sits on the other key, and the lookup would find that one.
    const int capsKey = key(XK_Caps_Lock);
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("setxkbmap"), {QStringLiteral("-option"), QStringLiteral("ctrl:swapcaps")}),
              0);
    m_stack->registerNoted(5);
    // Kept for later, so that the keymap is put back before the result is judged.
    const QStringList seen = after([&] { m_x.tap(capsKey); });
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("setxkbmap"), {QStringLiteral("-option"), QString()}), 0);
    EXPECT_EQ(seen, calls({"5 down", "5 up"}));
    EXPECT_EQ(after([&] { m_x.tap(capsKey); }), kNone) << "Caps Lock again once the option is gone";
    // The tap just checked turned Caps Lock on. The lock is the server's state and would outlive
    // this test, blocking hot key presses in later ones.
    m_x.tap(capsKey); // off
}

TEST_F(HotKeysOnXTest, OnlyTheMiddleButtonTriggers)
{
    m_stack->noteMiddleButton();
    m_stack->mouse.startMonitoring();
    m_stack->mouse.startMonitoring(); // twice: one call per click all the same
    // The middle button comes last: once its calls have arrived, the clicks before it have been
    // handled too.
    for (int button : {1, 3, 4, 5, 8, 2})
        m_x.click(button);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_stack->calls.size() >= 2; }));
    // The empty action only syncs and takes what was noted. A handler run twice per click would
    // leave four entries here instead of two.
    EXPECT_EQ(after([] {}), calls({"middle down", "middle up"}));
}

TEST_F(HotKeysOnXTest, StoppingDropsTheHandlersOnlyWhileMonitoring)
{
    m_stack->noteMiddleButton();
    m_stack->mouse.stopMonitoring(); // not monitoring: the handlers stay
    m_stack->mouse.startMonitoring();
    EXPECT_EQ(after([&] { m_x.click(2); }), calls({"middle down", "middle up"}));
    m_stack->mouse.stopMonitoring();
    // Monitoring runs again, so silence after the next click shows that the handlers are gone, not
    // merely that nothing is listening.
    m_stack->mouse.startMonitoring();
    EXPECT_EQ(after([&] { m_x.click(2); }), kNone);
}

TEST_F(HotKeysOnXTest, AStartFromAnotherThreadActsWhenTheMainQueueRunsIt)
{
    m_stack->noteMiddleButton();
    std::thread([&] { m_stack->mouse.startMonitoring(); }).join();
    // The thread has ended, but the main event loop has not turned since, so the start is still
    // waiting in its queue. waitUntil below lets it run.
    EXPECT_FALSE(m_stack->mouse.isMonitoring());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_stack->mouse.isMonitoring(); }));
    EXPECT_EQ(after([&] { m_x.click(2); }), calls({"middle down", "middle up"}));
}

TEST_F(HotKeysOnXTest, AMiddleClickInOurOwnWindowTriggersAndStillReachesIt)
{
    ClickWindow window;
    window.setGeometry(100, 100, 200, 200);
    window.show();
    // Until the window is on screen, a click at its place would go to whatever lies there.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return window.isExposed(); }));
    m_stack->noteMiddleButton();
    m_stack->mouse.startMonitoring();
    // Asks the window where it really is, since a window manager may have placed it elsewhere than
    // requested.
    const QPoint centre = window.mapToGlobal(QPoint(100, 100));
    m_x.moveTo(centre.x(), centre.y());
    EXPECT_EQ(after([&] { m_x.click(2); }), calls({"middle down", "middle up"}));
    // The sync in after() covers the monitor only. The window gets its press through Qt's own
    // event delivery, so it needs a wait of its own.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return window.middlePresses == 1; }));
}

TEST_F(HotKeysOnXTest, AfterWithdrawingAllNothingFires)
{
    for (int type : {1, 5, 6})
        m_stack->registerNoted(type);
    m_stack->noteMiddleButton();
    m_stack->mouse.startMonitoring();
    // The mouse monitor is not stopped here, yet the click below must stay silent as well:
    // withdrawing all covers the middle button's handlers too.
    m_stack->registry.unregisterAll();
    // Plays the keys of each type registered above: left Control for 5, right Control for 6,
    // Control with Shift for 1, and then the middle button.
    EXPECT_EQ(after([&] {
                  m_x.tap(key(XK_Control_L));
                  m_x.tap(key(XK_Control_R));
                  m_x.key(key(XK_Control_L), true);
                  m_x.tap(key(XK_Shift_L));
                  m_x.key(key(XK_Control_L), false);
                  m_x.click(2);
              }),
              kNone);
}

// The real monitor with an evdev reader on a folder of the test's own: Fn can be read only once a
// keyboard that has it is plugged in, and then it fires.
TEST(HotKeysOnXPlugIn, AKeyboardPluggedInAfterTheStartDeliversFn)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
    // Declared before the monitor, and the monitor before the stack, so that each is destroyed
    // before what it was built on.
    FakeInputFolder folder;
    X11InputMonitor monitor({.functionKeys = std::make_unique<FunctionKeyReader>(folder.path(), folder.opener())});
    ShortcutTestStack stack(monitor);
    int availabilityChanges = 0;
    stack.registry.setAvailabilityHandler([&] { ++availabilityChanges; });
    // Registered while no keyboard has Fn. This same registration must start working after the
    // plug-in, without being made again.
    stack.registerNoted(2);
    EXPECT_FALSE(stack.registry.isKeyTypeAvailable(2));

    // The descriptor is the test's end of the made-up keyboard: Fn records are written to it, and
    // the test closes it itself at the end.
    const int keyboard = folder.plugIn(QStringLiteral("event12"), {.busType = BUS_USB, .vendor = 0x05ac, .product = 0x0267});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return stack.registry.isKeyTypeAvailable(2); }));
    EXPECT_EQ(availabilityChanges, 1);
    ASSERT_TRUE(FakeInputFolder::writeFunctionKey(keyboard, true));
    ASSERT_TRUE(FakeInputFolder::writeFunctionKey(keyboard, false));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return stack.calls.size() == 2; }));
    EXPECT_EQ(stack.takeCalls(), calls({"2 down", "2 up"}));

    folder.unplug(QStringLiteral("event12"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !stack.registry.isKeyTypeAvailable(2); }));
    // The count runs over the whole test: one change for the plug-in and one for the unplugging,
    // with none from the Fn press between them.
    EXPECT_EQ(availabilityChanges, 2);
    ::close(keyboard);
}
