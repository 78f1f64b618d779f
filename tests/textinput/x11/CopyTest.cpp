// The copy path: the selection of a target off the accessibility bus, read by a synthetic copy.
#include "platform/system/ScreenLock.h"
#include "support/FakeScreenSaver.h"
#include "support/KeyboardGrabber.h"
#include "support/XTestInput.h"
#include "textinput/x11/TextInputX11Fixture.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

// Gives any target the same text and selection. The range counts code points and excludes its end:
// 3 is the first character after "前面 ", and 11 the space after "文字". The emoji counts once here,
// though it takes two UTF-16 units in a QString.
TextTarget::Options selected(TextTarget::Options options)
{
    options.text = QStringLiteral("前面 选中的 😀 文字 后面");
    options.selection = std::pair(3, 11);
    return options;
}

// What the range 3 to 11 in selected() covers; both have to change together.
const QString kSelected = QStringLiteral("选中的 😀 文字");

} // namespace

TEST_F(TextInputX11Test, TheSelectionIsCopiedAndTheClipboardRestored)
{
    holdUserClipboard();
    // On the bus, which says it is no terminal; Qt leaves PRIMARY to another client, whose
    // selection is not the one in the focused window.
    TextTarget target(selected(qt({})));
    ASSERT_TRUE(target.isReady());
    // A second client owns PRIMARY with a different text, so an answer taken from there without
    // checking its owner would fail the comparison below.
    X11ClipboardOwner elsewhere("PRIMARY");
    ASSERT_TRUE(elsewhere.own(X11Pasteboard::itemsForString(QStringLiteral("别处选中的"))));
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    EXPECT_EQ(clipboardNow(), userClipboardItems());
    // Proves that the text came by the key chord and not by another way.
    EXPECT_TRUE(target.keys().contains(QStringLiteral("press c control"))) << target.keys().join(',').toStdString();
}

TEST_F(TextInputX11Test, AnEmptyClipboardStaysEmptyAfterACopy)
{
    // Nothing is put on the clipboard first, so restoring it has to end in an empty snapshot, with
    // the copied selection gone as well.
    TextTarget target(selected(qt({})));
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    EXPECT_EQ(clipboardNow(), Pasteboard::Snapshot());
}

TEST_F(TextInputX11Test, ACopierAnsweringLateIsRead)
{
    holdUserClipboard();
    TextTarget::Options options = selected(qt({}));
    // The target hands over its copy only after 200 ms. A reader that did not wait for it would
    // find the user's clipboard instead of the selection.
    options.copyDelayMs = 200;
    TextTarget target(options);
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

TEST_F(TextInputX11Test, TheFocusedApplicationsPrimarySelectionIsReadWithControlShiftHeld)
{
    holdUserClipboard();
    // GTK holds PRIMARY with its selection; the assistant key Control+Shift is still down.
    TextTarget target(selected(inaccessible(gtk({}))));
    ASSERT_TRUE(target.isReady());
    XTestInput user;
    const int control = user.keycode(XK_Control_L);
    const int shift = user.keycode(XK_Shift_L);
    user.key(control, true);
    user.key(shift, true);
    // Off the bus the direct read has nothing to go by; the next call has to find the text in
    // PRIMARY.
    EXPECT_EQ(m_manager->getSelectedText(), std::nullopt);
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    // The keys are let go only after both reads, so both ran with the chord down.
    user.key(shift, false);
    user.key(control, false);
    EXPECT_EQ(clipboardNow(), userClipboardItems());
    // filter() matches substrings, so this rules out a press of C with any modifiers: the text was
    // read without a copy.
    EXPECT_TRUE(target.keys().filter(QStringLiteral("press c")).isEmpty()) << target.keys().join(',').toStdString();
}

TEST_F(TextInputX11Test, PrimaryKeptAfterTheSelectionCollapsedIsNotTheSelection)
{
    holdUserClipboard();
    // The bus says nothing is selected; the field's application still holds PRIMARY.
    TextTarget::Options options = qt(QStringLiteral("前面 选中的 后面"));
    // The focused application itself owns PRIMARY here, unlike in the first test, so checking the
    // owner is not enough to reject the old text.
    options.primaryText = QStringLiteral("选中的");
    TextTarget target(options);
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->getSelectedText(), std::nullopt);
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

TEST_F(TextInputX11Test, AWindowThatMayBeATerminalNeverGetsControlC)
{
    // Control+C interrupts the program in a terminal, so a window that cannot be told from one
    // gets no chord, even though text is selected in it. For the xterm family Control+Shift+C is
    // no way out either.
    struct Case {
        const char* name;
        TextTarget::Options options;
    };
    TextTarget::Options xterm = selected(qt({}));
    xterm.windowClass = QStringLiteral("XTerm"); // its Control+Shift+C is Control+C
    const Case cases[] = {
        {"off the bus, of a class no rule knows", selected(inaccessible(qt({})))},
        {"of the xterm family", xterm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up again for each case, so that the check at the end of one does not rest on what
        // the case before left.
        holdUserClipboard();
        TextTarget target(c.options);
        ASSERT_TRUE(target.isReady());
        EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
        EXPECT_TRUE(target.keys().filter(QStringLiteral("press c")).isEmpty()) << target.keys().join(',').toStdString();
        EXPECT_EQ(clipboardNow(), userClipboardItems());
    }
}

TEST_F(TextInputX11Test, ATerminalGetsControlShiftCAndNeverControlC)
{
    TextTarget::Options options = selected(qt({}));
    // The window class alone makes this Qt field a terminal for the manager: it is on the bus, and
    // yet the direct read below gives nothing.
    options.windowClass = QStringLiteral("kitty");
    TextTarget target(options);
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->getSelectedText(), std::nullopt) << "a terminal is not read through the bus";
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    const QStringList keys = target.keys();
    EXPECT_TRUE(keys.contains(QStringLiteral("press c control+shift"))) << keys.join(',').toStdString();
    // contains() on a list compares whole entries, so "press c control+shift" does not count as
    // "press c control".
    EXPECT_FALSE(keys.contains(QStringLiteral("press c control")));
}

TEST_F(TextInputX11Test, AModifierStillHeldIsNeverReleasedAndNoCopyIsSent)
{
    holdUserClipboard();
    TextTarget target(selected(qt({})));
    ASSERT_TRUE(target.isReady());
    // Alt held on the user's keyboard: our chord's releases would take it up for every
    // application, so no copy goes while it is down; once it is up the copy goes.
    XTestInput user(XTestInput::Source::UserDevices);
    ASSERT_TRUE(user.isConnected());
    const int alt = user.keycode(XK_Alt_L);
    user.key(alt, true);
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
    EXPECT_TRUE(user.isKeyDown(alt)) << "the user's key stays down";
    // Alt's own press may be in the list; only a press of C would show that a copy was sent.
    QStringList keys = target.keys();
    EXPECT_TRUE(keys.filter(QStringLiteral("press c")).isEmpty()) << keys.join(',').toStdString();
    user.key(alt, false);
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    keys = target.keys();
    EXPECT_TRUE(keys.contains(QStringLiteral("press c control"))) << keys.join(',').toStdString();

    // A latched Shift cannot be released: Control+Shift+C would open a browser's developer tools.
    Display* display = XOpenDisplay(nullptr);
    XkbLatchModifiers(display, XkbUseCoreKbd, ShiftMask, ShiftMask);
    // The manager may look at the keyboard over another connection, so the server must have
    // handled the latch before the call below.
    XSync(display, False);
    // The list keeps growing and already holds the copy sent above, so only the entries after this
    // point are compared.
    const qsizetype before = keys.size();
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
    // Clears the latch, which would otherwise apply to the next key pressed; closing the display
    // sends the request out.
    XkbLatchModifiers(display, XkbUseCoreKbd, ShiftMask, 0);
    XCloseDisplay(display);
    keys = target.keys();
    EXPECT_EQ(keys.mid(before), QStringList()) << keys.join(',').toStdString();
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

TEST_F(TextInputX11Test, NothingSelectedCopiesNothing)
{
    holdUserClipboard();
    TextTarget target(inaccessible(qt(QStringLiteral("没有选择"))));
    ASSERT_TRUE(target.isReady());
    // The answer has to be no value at all, not the text the user's clipboard happens to hold.
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

TEST_F(TextInputX11Test, WhileTheScreenIsLockedNothingIsTypedOrCopied)
{
    FakeScreenSaver saver;
    ASSERT_TRUE(saver.isRegistered());
    // The lock watches the session bus on which the fake screen saver is registered. Lock, policy
    // and manager are declared in this order because each is handed a pointer to the one before
    // and has to be destroyed first.
    ScreenLock lock({.sessionBus = QDBusConnection::sessionBus()});
    ScreenLockPolicy policy({.screenLock = &lock, .grabLockers = &m_grabLockers});
    TextInputMgr::Options options = managerOptions();
    options.lockPolicy = &policy;
    TextInputMgr manager(options);
    // A locker on D-Bus, and one that only grabs the keyboard and covers the screen.
    std::unique_ptr<I3Lock> i3lock;
    const std::function<void(bool)> lockers[] = {
        [&](bool locked) {
            saver.setActive(locked);
            // The change reaches the lock over D-Bus, so the test waits until it has arrived.
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lock.isLocked() == locked; }));
        },
        [&](bool locked) {
            if (locked) {
                i3lock = std::make_unique<I3Lock>();
                // This locker says nothing on D-Bus, so the manager, whose policy also knows the
                // grabbing lockers, is asked instead.
                ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager.isScreenLocked(); }));
            } else {
                i3lock.reset();
            }
        },
    };
    for (const auto& setLocked : lockers) {
        // std::function objects cannot be compared with each other, so the locker is told by its
        // address; the loop has to go by reference for that.
        SCOPED_TRACE(&setLocked == &lockers[0] ? "screen saver" : "i3lock");
        holdUserClipboard();
        // The target has to be ready before the lock, since a locker takes the keyboard and covers
        // the screen.
        TextTarget target(selected(qt({})));
        ASSERT_TRUE(target.isReady());
        const TextTarget::FieldState before = target.field();
        setLocked(true);
        EXPECT_EQ(manager.inputTextToFocusedField(QStringLiteral("不该出现")).method, QLatin1String(TextInputMgr::UnknownMethod));
        EXPECT_EQ(manager.getSelectedTextBySimulatingCopy(), std::nullopt);
        // A key or paste sent by mistake would arrive a little later; without this pause the
        // checks for nothing could pass too early.
        TestEnvironment::spin(std::chrono::milliseconds(200));
        EXPECT_EQ(target.field(), before);
        EXPECT_EQ(target.keys(), QStringList());
        EXPECT_EQ(clipboardNow(), userClipboardItems());
        // Unlocked, the same calls work.
        setLocked(false);
        EXPECT_FALSE(manager.isScreenLocked());
        // The same target and selection now give the text, so the refusal above was due to the
        // lock.
        EXPECT_EQ(manager.getSelectedTextBySimulatingCopy(), kSelected);
    }
}

TEST_F(TextInputX11Test, TheAlertComesAfterTheCallAndOneAtATime)
{
    TextInputMgr::Options untrusted = managerOptions();
    untrusted.isProcessTrusted = [] { return false; };
    // Passes the real frontmost application and notifications through, so that pasting works as
    // usual, but only counts the requests to open the settings.
    struct SettingsOpener : Workspace {
        std::optional<RunningApplication> frontmostApplication() override { return Workspace::shared().frontmostApplication(); }
        std::optional<RunningApplication> currentApplication() override { return std::nullopt; }
        QList<RunningApplication> runningApplications() override { return {}; }
        NotificationCenter& notificationCenter() override { return Workspace::shared().notificationCenter(); }
        bool openAccessibilitySettings() override { return ++opened, true; }
        int opened = 0;
    } workspace;
    untrusted.workspace = &workspace;
    TextInputMgr manager(untrusted);
    TextTarget target(qt(QString()));
    ASSERT_TRUE(target.isReady());

    EXPECT_EQ(manager.inputTextToFocusedField(QStringLiteral("粘贴")).method, QLatin1String(TextInputMgr::ClipboardMethod));
    // Checked before the event loop is run again: an alert opened within the call could take the
    // focus from the field before the paste.
    EXPECT_TRUE(m_alertDismissers.isEmpty()) << "not shown before the paste had gone out";
    EXPECT_EQ(manager.getSelectedText(), std::nullopt);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_alertDismissers.isEmpty(); }));
    EXPECT_TRUE(target.waitForText(QStringLiteral("粘贴")));
    // Asks once more while the alert is open, and the pause gives a second one time to show up if
    // it were going to.
    EXPECT_EQ(manager.getSelectedText(), std::nullopt);
    TestEnvironment::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(m_alertDismissers.size(), 1) << "one alert while one is open";

    // Takes the stored callback off the list and runs it, which closes the alert and opens the
    // settings once. The list is empty again, so the size of 1 below means a new alert.
    m_alertDismissers.takeFirst()();
    EXPECT_EQ(workspace.opened, 1);
    EXPECT_EQ(manager.getSelectedText(), std::nullopt);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return m_alertDismissers.size() == 1; }));
}
