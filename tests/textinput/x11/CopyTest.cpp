// The copy path: the selection of a target off the accessibility bus, read by a synthetic copy.
#include "platform/ScreenLock.h"
#include "support/FakeScreenSaver.h"
#include "support/XTestInput.h"
#include "textinput/x11/TextInputX11Fixture.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

TextTarget::Options selected(TextTarget::Options options)
{
    options.text = QStringLiteral("前面 选中的 😀 文字 后面");
    options.selection = std::pair(3, 11);
    return options;
}

const QString kSelected = QStringLiteral("选中的 😀 文字");

} // namespace

TEST_F(TextInputX11Test, TheSelectionIsCopiedAndTheClipboardRestored)
{
    for (const TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk}) {
        SCOPED_TRACE(toolkit == TextTarget::Toolkit::Qt ? "Qt" : "GTK");
        holdUserClipboard();
        TextTarget target(selected(inaccessible({.toolkit = toolkit})));
        ASSERT_TRUE(target.isReady());
        EXPECT_EQ(m_manager->getSelectedText(), std::nullopt);
        EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
        EXPECT_EQ(clipboardNow(), userClipboardItems());
        EXPECT_TRUE(target.keys().contains(QStringLiteral("press c control"))) << target.keys().join(',').toStdString();
    }
}

TEST_F(TextInputX11Test, AnEmptyClipboardStaysEmptyAfterACopy)
{
    TextTarget target(selected(inaccessible(gtk({}))));
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    EXPECT_EQ(clipboardNow(), Pasteboard::Snapshot());
}

TEST_F(TextInputX11Test, ACopierAnsweringLateIsRead)
{
    holdUserClipboard();
    TextTarget::Options options = selected(inaccessible(qt({})));
    options.copyDelayMs = 200;
    TextTarget target(options);
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

TEST_F(TextInputX11Test, ATerminalGetsControlShiftCAndNeverControlC)
{
    TextTarget::Options options = selected(qt({}));
    options.windowClass = QStringLiteral("kitty");
    TextTarget target(options);
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->getSelectedText(), std::nullopt) << "a terminal is not read through the bus";
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    const QStringList keys = target.keys();
    EXPECT_TRUE(keys.contains(QStringLiteral("press c control+shift"))) << keys.join(',').toStdString();
    EXPECT_FALSE(keys.contains(QStringLiteral("press c control")));
}

TEST_F(TextInputX11Test, AModifierStillHeldIsReleasedOrNoCopyIsSent)
{
    holdUserClipboard();
    TextTarget target(selected(inaccessible(gtk({}))));
    ASSERT_TRUE(target.isReady());
    // Alt held as the assistant key would be: released before the copy.
    XTestInput user;
    const int alt = user.keycode(XK_Alt_L);
    user.key(alt, true);
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), kSelected);
    EXPECT_FALSE(user.isKeyDown(alt));
    QStringList keys = target.keys();
    EXPECT_TRUE(keys.contains(QStringLiteral("press c control"))) << keys.join(',').toStdString();

    // A latched Shift cannot be released: Control+Shift+C would open a browser's developer tools.
    Display* display = XOpenDisplay(nullptr);
    XkbLatchModifiers(display, XkbUseCoreKbd, ShiftMask, ShiftMask);
    XSync(display, False);
    const qsizetype before = keys.size();
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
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
    EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

TEST_F(TextInputX11Test, WhileTheScreenIsLockedNothingIsTypedOrCopied)
{
    FakeScreenSaver saver;
    ASSERT_TRUE(saver.isRegistered());
    ScreenLock lock({.sessionBus = QDBusConnection::sessionBus()});
    saver.setActive(true);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lock.isLocked(); }));
    TextInputMgr::Options locked = managerOptions();
    locked.screenLock = &lock;
    TextInputMgr manager(locked);
    holdUserClipboard();
    TextTarget target(selected(qt({})));
    ASSERT_TRUE(target.isReady());
    const TextTarget::FieldState before = target.field();
    EXPECT_EQ(manager.inputTextToFocusedField(QStringLiteral("不该出现")).method, QLatin1String(TextInputMgr::UnknownMethod));
    EXPECT_EQ(manager.getSelectedTextBySimulatingCopy(), std::nullopt);
    TestEnvironment::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(target.field(), before);
    EXPECT_EQ(target.keys(), QStringList());
    EXPECT_EQ(clipboardNow(), userClipboardItems());
}

TEST_F(TextInputX11Test, TheAlertComesAfterTheCallAndOneAtATime)
{
    TextInputMgr::Options untrusted = managerOptions();
    untrusted.isProcessTrusted = [] { return false; };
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
    EXPECT_TRUE(m_alertDismissers.isEmpty()) << "not shown before the paste had gone out";
    EXPECT_EQ(manager.getSelectedText(), std::nullopt);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_alertDismissers.isEmpty(); }));
    EXPECT_TRUE(target.waitForText(QStringLiteral("粘贴")));
    EXPECT_EQ(manager.getSelectedText(), std::nullopt);
    TestEnvironment::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(m_alertDismissers.size(), 1) << "one alert while one is open";

    m_alertDismissers.takeFirst()();
    EXPECT_EQ(workspace.opened, 1);
    EXPECT_EQ(manager.getSelectedText(), std::nullopt);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return m_alertDismissers.size() == 1; }));
}
