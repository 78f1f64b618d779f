#include "StartupDefaults.h"

#include "platform/store/SettingsStore.h"

namespace StartupDefaults {

namespace {

const QString kEngineTypeKey = QStringLiteral("/vorlin/current_qasr_type");
const QString kEngineTypeDefault = QStringLiteral("16k_zh_en_2.0");

} // namespace

const QList<QPair<QString, QString>>& table()
{
    static const QList<QPair<QString, QString>> defaults = {
        {QStringLiteral("/vorlin/floating_window/position"), QStringLiteral("bottom_center")},
        {QStringLiteral("/debug/popup-after-textinput"), QStringLiteral("true")},
        {kEngineTypeKey, kEngineTypeDefault},
        {QStringLiteral("/audio/enable_sound_effects"), QStringLiteral("true")},
        {QStringLiteral("/vorlin/output/language"), QStringLiteral("default")},
        {QStringLiteral("/vorlin/speech/recognition_mode"), QStringLiteral("traditional")},
        {QStringLiteral("/vorlin/speech/realtime_timeout"), QStringLiteral("5")},
        {QStringLiteral("/vorlin/over_over/enable"), QStringLiteral("false")},
        {QStringLiteral("/vorlin/over_over/key_type"), QStringLiteral("enter")},
        {QStringLiteral("/vorlin/recording/mode"), QStringLiteral("general")},
        {QStringLiteral("/vorlin/hotkey/long_press_duration"), QStringLiteral("3.0")},
        {QStringLiteral("/vorlin/hotkey/recording_mode"), QStringLiteral("right_command")},
        {QStringLiteral("/vorlin/local_asr/enabled"), QStringLiteral("true")},
    };
    return defaults;
}

void write(SettingsStore& settings)
{
    for (const auto& [key, value] : table()) {
        const std::optional<QString> stored = settings.string(key);
        if (!stored)
            settings.setString(key, value);
        else if (key == kEngineTypeKey && *stored == QStringLiteral("16k_zh"))
            settings.setString(key, kEngineTypeDefault);
    }
}

} // namespace StartupDefaults
