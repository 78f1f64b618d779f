// The dictation key in effect: the stored choice where this machine can fire it, else a key that
// fires; nothing is stored for it.
#include "shortcut/GeneralHotkey.h"
#include "shortcut/SharedHotkeyRegistry.h"
#include "support/TemporarySettings.h"
#include "util/HotkeySettings.h"

#include <gtest/gtest.h>

TEST(GeneralHotkey, TheStoredKeyStandsWhereItCanFireElseTheDefaultThatCan)
{
    struct Case {
        std::optional<QString> stored;
        QString withFn;    // in effect where Fn can be read
        QString withoutFn; // and where it cannot
    };
    const Case cases[] = {
        {std::nullopt, "fn_shift", "right_control"},
        {"mouse_middle", "fn_shift", "right_control"},
        {"fn_shift", "fn_shift", "right_control"},
        {"fn", "fn", "right_control"},
        {"ctrl_shift", "ctrl_shift", "ctrl_shift"},
        {"left_option", "left_option", "left_option"},
        {"hyper", "hyper", "hyper"}, // no key type: stands as stored
    };
    TemporarySettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)").toStdString());
        settings.store().set(HotkeySettings::GeneralKey,
                             c.stored ? std::optional<SettingsStore::Value>(*c.stored) : std::nullopt);
        for (const bool readable : {true, false}) {
            const SharedHotkeyRegistry machine(readable);
            EXPECT_EQ(GeneralHotkey::current(), readable ? c.withFn : c.withoutFn) << "Fn readable: " << readable;
            EXPECT_EQ(GeneralHotkey::defaultKey(machine.registry), readable ? "fn_shift" : "right_control");
        }
        EXPECT_EQ(settings.store().string(HotkeySettings::GeneralKey), c.stored) << "nothing is written";
    }
}
