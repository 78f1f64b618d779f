/*
 * Checks how HotkeyDisplayHelper turns stored key codes into labels and decides whether the middle
 * mouse button belongs to the shortcut. The name table is tested without settings. The other tests
 * use a fixture that swaps in a settings store of its own, because the helper reads the
 * application-wide defaults through SettingsManager, and puts the previous store back afterwards.
 */
#include "util/HotkeyDisplayHelper.h"
#include "util/SettingsManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class HotkeyDisplayHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The call returns the store it replaces. It has to be kept, or TearDown() could not
        // restore it for tests that follow in the same process.
        m_previous = SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(
            SettingsStore::Options{.filePath = TestEnvironment::home() + QStringLiteral("/hotkey-settings.json")}));
    }
    void TearDown() override { SettingsManager::replaceDefaultsForTesting(m_previous); }

    // A missing value is passed on as nullopt, which stands for a key that is not set.
    void store(const char* key, std::optional<QString> value)
    {
        SettingsManager::set(value ? std::optional<SettingsStore::Value>(*value) : std::nullopt, QLatin1String(key));
    }

    std::shared_ptr<SettingsStore> m_previous;
};

} // namespace

TEST(HotkeyDisplayName, MapsTheTableExactlyAndPassesOtherCodesThrough)
{
    // The last three are not in the table and come back unchanged: a code without a label, one in
    // capitals, since case matters, and an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"fn", "Fn"}, {"fn_shift", "Fn+Shift"}, {"ctrl_shift", "Ctrl+Shift"}, {"left_option", "Left Alt"},
        {"right_command", "Right Super"}, {"left_control", "Left Control"},
        {"right_control", "Right Control"}, {"mouse_middle", "Mouse Middle"},
        {"right_option", "right_option"}, {"FN", "FN"}, {"", ""},
    };
    for (const auto& [code, label] : cases)
        EXPECT_EQ(HotkeyDisplayHelper::displayName(QString::fromUtf8(code)), QString::fromUtf8(label)) << code;
}

TEST_F(HotkeyDisplayHelperTest, TheTriggerTextFollowsBothSettings)
{
    struct Case {
        std::optional<QString> trigger; // "/vorlin/hotkey/general_mouse_middle_trigger"
        std::optional<QString> stored;  // "/vorlin/hotkey/start"
        QString inEffect;               // the key handed in
        bool middle;
        QString text;
    };
    const QString mm = QStringLiteral("mouse_middle");
    // The middle button counts when the trigger is the text "true" or the stored start key is
    // "mouse_middle"; either is enough. So "false" with "mouse_middle" still gives true, while
    // "TRUE" with "fn" gives false.
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("fn_shift"), false, QStringLiteral("Fn+Shift")},
        {QStringLiteral("true"), std::nullopt, QStringLiteral("left_option"), true,
         QStringLiteral("Left Alt + Mouse Middle")},
        {std::nullopt, mm, QStringLiteral("right_control"), true, QStringLiteral("Right Control + Mouse Middle")},
        {QStringLiteral("false"), mm, QStringLiteral("fn_shift"), true, QStringLiteral("Fn+Shift + Mouse Middle")},
        {QStringLiteral("TRUE"), QStringLiteral("fn"), QStringLiteral("fn"), false, QStringLiteral("Fn")},
        {QStringLiteral("false"), QStringLiteral("ctrl_shift"), QStringLiteral("ctrl_shift"), false,
         QStringLiteral("Ctrl+Shift")},
    };
    for (const Case& c : cases) {
        // Both keys are written for each case, so no setting carries over from the case before.
        store("/vorlin/hotkey/general_mouse_middle_trigger", c.trigger);
        store("/vorlin/hotkey/start", c.stored);
        EXPECT_EQ(HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled(), c.middle) << c.text.toStdString();
        // The label comes from the key handed in, not from the stored one: with "mouse_middle"
        // stored and "fn_shift" handed in, the text is "Fn+Shift + Mouse Middle".
        EXPECT_EQ(HotkeyDisplayHelper::generalModeHotkeyDisplayText(c.inEffect), c.text);
    }
}

TEST_F(HotkeyDisplayHelperTest, ABooleanTrueIsNotTheTextTrue)
{
    // Stored as a boolean, whereas the helper compares with the text "true", so this does not
    // switch the trigger on.
    SettingsManager::defaults().setBool(QStringLiteral("/vorlin/hotkey/general_mouse_middle_trigger"), true);
    EXPECT_FALSE(HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled());
}
