// Which hot keys the settings register, on the hot-key registry over a fake input monitor.
#include "app/ShellFixture.h"

#include <QRegularExpression>

namespace {

class HotkeyRegistrationTest : public ShellFixture {
protected:
    // The key-type numbers the log says were registered, general key first.
    QStringList registeredNumbers()
    {
        QStringList numbers;
        const QRegularExpression line(QStringLiteral("开始注册(?:一般模式| AI 助手模式)热键\\.\\.\\.: ?(\\d)"));
        for (auto match = line.globalMatch(log()); match.hasNext();)
            numbers.append(match.next().captured(1));
        return numbers;
    }
    void middleClick()
    {
        monitor.mouse(InputMonitor::MouseEventType::OtherMouseDown, 2);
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
    settings().setString("/vorlin/hotkey/assistant_mode", "mouse_middle");
    coordinator().registerShortcuts();
    EXPECT_EQ(settings().string("/vorlin/hotkey/start"), "fn_shift");
    EXPECT_EQ(settings().string("/vorlin/hotkey/general_mouse_middle_trigger"), "true");
    EXPECT_EQ(registeredNumbers(), (QStringList{"0", "1"})) << "an assistant key of that name is just unknown";
    ASSERT_TRUE(stack().mouse.isMonitoring());
    EXPECT_TRUE(log().contains("General mode mouse middle trigger registered"));

    settings().remove(UserManager::PhoneKey);
    middleClick(); // the middle button is the general key: without a user, its toast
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
    EXPECT_EQ(registeredNumbers(), (QStringList{"6", "3", "6", "3"}));

    settings().setString("/vorlin/hotkey/general_mouse_middle_trigger", "true");
    stack().registry.unregisterAll();
    coordinator().registerShortcuts();
    EXPECT_TRUE(stack().mouse.isMonitoring());
    settings().setString("/vorlin/hotkey/general_mouse_middle_trigger", "false");
    coordinator().registerShortcuts(); // stopped first, not started again
    EXPECT_FALSE(stack().mouse.isMonitoring());
}

TEST_F(HotkeyRegistrationTest, AKeyThatCannotFireHereIsNamedInTheLog)
{
    monitor.functionKeyAvailable = false;
    settings().setString("/vorlin/hotkey/assistant_mode", "right_command");
    coordinator().registerShortcuts();
    const QString text = log();
    EXPECT_EQ(text.count("在本机无法触发"), 1);
    EXPECT_TRUE(text.contains("热键 fn_shift 在本机无法触发"));
}
