// Which hot keys the settings register, on the hot-key registry over a fake input monitor.
#include "app/ShellFixture.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>

using TestEnvironment::waitUntil;

namespace {

// Checks which hot keys end up registered for given stored settings, and that a press of the key
// in effect reaches the dictation code. Tests write settings, call registerShortcuts() and read
// the outcome from the log, the registry and the mouse monitor. Key events then go in through the
// fake monitor, while the fake clock is moved by hand to make a press short or long. The log grows
// through a test, so repeated registrations are compared as one long list or from a saved count
// on.
class HotkeyRegistrationTest : public ShellFixture {
protected:
    // The key-type numbers the log says were registered, general key first.
    QStringList registeredNumbers()
    {
        QStringList numbers;
        // Group 1 is the single digit after the colon, with or without a space before it. The
        // general and the assistant line both match, so one registration adds two entries in log
        // order.
        const QRegularExpression line(QStringLiteral("开始注册(?:一般模式| AI 助手模式)热键\\.\\.\\.: ?(\\d)"));
        for (auto match = line.globalMatch(log()); match.hasNext();)
            numbers.append(match.next().captured(1));
        return numbers;
    }
    // The middle button held for that long.
    void middlePress(std::chrono::milliseconds held)
    {
        monitor.mouse(InputMonitor::MouseEventType::OtherMouseDown, 2);
        scheduler.advance(held);
        monitor.mouse(InputMonitor::MouseEventType::OtherMouseUp, 2);
    }
};

} // namespace

TEST_F(HotkeyRegistrationTest, AnEmptyStoreRegistersTheDefaultKeys)
{
    coordinator().registerShortcuts();
    EXPECT_EQ(registeredNumbers(), (QStringList{"0", "1"}));
    EXPECT_EQ(stack().registry.shortcuts().size(), 2);
    EXPECT_FALSE(stack().mouse.isMonitoring());
}

TEST_F(HotkeyRegistrationTest, TheOldMouseMiddleSettingIsMigrated)
{
    settings().setString("/vorlin/hotkey/start", "mouse_middle");
    // Both keys hold the old name but are treated differently: the general one becomes fn_shift
    // plus a separate "true" trigger, while the assistant one falls back to its default, number 1.
    settings().setString("/vorlin/hotkey/assistant_mode", "mouse_middle");
    coordinator().registerShortcuts();
    EXPECT_EQ(settings().string("/vorlin/hotkey/start"), "fn_shift");
    EXPECT_EQ(settings().string("/vorlin/hotkey/general_mouse_middle_trigger"), "true");
    EXPECT_EQ(registeredNumbers(), (QStringList{"0", "1"})) << "an assistant key of that name is just unknown";
    ASSERT_TRUE(stack().mouse.isMonitoring());
    EXPECT_TRUE(log().contains("General mode mouse middle trigger registered"));

    // With the phone key gone, an accepted press ends in the sign-in toast, which makes it visible
    // without audio or a server.
    settings().remove(UserManager::PhoneKey);
    middlePress(DictationLimits::Grace - std::chrono::milliseconds(1)); // a click: the X paste, not a dictation
    EXPECT_EQ(overlay.log, QStringList());
    middlePress(DictationLimits::ShortestPress); // the middle button is the general key: without a user, its toast
    EXPECT_EQ(overlay.toasts(), QStringList{"你还没登录，先登录再试试"});
}

TEST_F(HotkeyRegistrationTest, OnlyTheExactTextTrueTurnsTheMouseTriggerOn)
{
    settings().setString("/vorlin/hotkey/start", "right_control");
    settings().setString("/vorlin/hotkey/assistant_mode", "left_option");
    for (const char* value : {"TRUE", "1"}) {
        settings().setString("/vorlin/hotkey/general_mouse_middle_trigger", value);
        stack().registry.unregisterAll();
        coordinator().registerShortcuts();
        EXPECT_FALSE(stack().mouse.isMonitoring()) << value;
    }
    // Two rounds, each with 6 for right_control and 3 for left_option.
    EXPECT_EQ(registeredNumbers(), (QStringList{"6", "3", "6", "3"}));

    settings().setString("/vorlin/hotkey/general_mouse_middle_trigger", "true");
    stack().registry.unregisterAll();
    coordinator().registerShortcuts();
    EXPECT_TRUE(stack().mouse.isMonitoring());
    settings().setString("/vorlin/hotkey/general_mouse_middle_trigger", "false");
    coordinator().registerShortcuts(); // stopped first, not started again
    EXPECT_FALSE(stack().mouse.isMonitoring());
}

TEST_F(HotkeyRegistrationTest, WithoutAReadableFnTheGeneralKeyInEffectIsRightControlAndNothingIsStored)
{
    monitor.functionKeyAvailable = false;
    struct Case {
        std::optional<QString> start;
        std::optional<QString> assistant;
        QStringList numbers; // general key, assistant key
        QStringList warnings;
    };
    // In the first three rows the general key in effect is Right Control, number 6. In the last,
    // left_option needs no Fn and stays 3, while an assistant key explicitly set to fn is still
    // registered as 2 but brings a warning.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {"6", "1"}, {}},
        {"fn_shift", std::nullopt, {"6", "1"}, {}},
        {"hyper", std::nullopt, {"6", "1"}, {}}, // an unknown name: the default in effect
        {"left_option", "fn", {"3", "2"}, {"热键 fn 在本机无法触发：读不到 Fn 键，需要加入 input 用户组并重新登录"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.value_or("(none)").toStdString());
        // A missing value is passed on as nullopt, so the row starts with no stored key instead of
        // the one left by the row before.
        const auto put = [this](const char* key, const std::optional<QString>& value) {
            settings().set(key, value ? std::optional<SettingsStore::Value>(*value) : std::nullopt);
        };
        put("/vorlin/hotkey/start", c.start);
        put("/vorlin/hotkey/assistant_mode", c.assistant);
        stack().registry.unregisterAll();
        stack().warnings.clear();
        const qsizetype before = registeredNumbers().size();
        coordinator().registerShortcuts();
        EXPECT_EQ(registeredNumbers().mid(before), c.numbers);
        EXPECT_EQ(stack().warnings, c.warnings);
        // The fallback is not written back: after the second row the store still says fn_shift
        // although 6 was registered.
        EXPECT_EQ(settings().string("/vorlin/hotkey/start"), c.start);
    }

    // The key in effect is what fires.
    settings().remove("/vorlin/hotkey/start");
    stack().registry.unregisterAll();
    coordinator().registerShortcuts();
    settings().remove(UserManager::PhoneKey);
    // Key code 62 with the Control flag set is Right Control going down; the same code with flags
    // 0 is its release.
    monitor.flagsChanged(62, InputMonitor::ControlFlag);
    scheduler.advance(DictationLimits::ShortestPress);
    EXPECT_EQ(overlay.toasts(), QStringList{"你还没登录，先登录再试试"});
}

TEST_F(HotkeyRegistrationTest, AKeyboardWhoseFnCanBeReadBringsTheDefaultBackAfterThePressUnderWay)
{
    monitor.functionKeyAvailable = false;
    monitor.deviceChange(-1, false); // the keyboard with Fn went before the registration
    coordinator().registerShortcuts();
    // Built before the device change, so the check mark read at the end shows that the menu
    // followed the new key.
    coordinator().setupMenuBar(&delegate());
    const qsizetype before = registeredNumbers().size();

    monitor.flagsChanged(62, InputMonitor::ControlFlag); // Right Control: a dictation under way
    scheduler.advance(DictationLimits::ShortestPress);
    ASSERT_TRUE(coordinator().isRealtimeRecognizing());
    monitor.functionKeyAvailable = true;
    monitor.deviceChange(-1, true); // the evdev reader opened a keyboard with Fn
    EXPECT_EQ(registeredNumbers().size(), before) << "the press keeps its key";
    // Letting go ends the dictation. The clock is moved once for the release and again after
    // recognition has ended, and the new registration is looked for after that.
    monitor.flagsChanged(62, 0);
    scheduler.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return !coordinator().isRealtimeRecognizing(); }));
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(registeredNumbers().mid(before), (QStringList{"0", "1"}));
    EXPECT_EQ(settings().string("/vorlin/hotkey/start"), std::nullopt);
    QStringList checked;
    for (const QAction* action : coordinator().currentStatusMenu()->findChildren<QAction*>()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    EXPECT_TRUE(checked.contains("Fn+Shift")) << checked.join(", ").toStdString();

    // Gone again: Right Control is back at once, no press being under way.
    monitor.functionKeyAvailable = false;
    // No clock step follows, so the switch has to happen within this call; the numbers since the
    // saved count grow from 0, 1 to 0, 1, 6, 1.
    monitor.deviceChange(-1, false);
    EXPECT_EQ(registeredNumbers().mid(before), (QStringList{"0", "1", "6", "1"}));
}
