/*
 * Keeps the start-up defaults as one ordered table and walks it against the store, so a new
 * default needs only a new row. Every value is text, switches and numbers included, because
 * write() works through string() and setString().
 */
#include "StartupDefaults.h"

#include "app/OverlayPosition.h"
#include "platform/store/SettingsStore.h"
#include "util/DictationSettings.h"
#include "util/HotkeySettings.h"

namespace StartupDefaults {

const QList<QPair<QString, QString>>& table()
{
    // Built at the first call; later calls return the same list.
    static const QList<QPair<QString, QString>> defaults = {
        {OverlayPosition::Key, OverlayPosition::Default},
        {QStringLiteral("/debug/popup-after-textinput"), QStringLiteral("true")},
        {DictationSettings::EngineTypeKey, DictationSettings::DefaultEngineType},
        {DictationSettings::SoundEffectsKey, QStringLiteral("true")},
        {DictationSettings::OutputLanguageKey, DictationSettings::DefaultOutputLanguage},
        {DictationSettings::RecognitionModeKey, QStringLiteral("traditional")},
        {QStringLiteral("/vorlin/speech/realtime_timeout"), QStringLiteral("5")},
        {DictationSettings::OverOverEnableKey, QStringLiteral("false")},
        {DictationSettings::OverOverKeyTypeKey, DictationSettings::DefaultOverOverKeyType},
        {QStringLiteral("/vorlin/recording/mode"), QStringLiteral("general")},
        {HotkeySettings::LongPressDurationKey, QStringLiteral("3.0")},
        {HotkeySettings::RecordingModeKey, HotkeySettings::DefaultRecordingMode},
        // Off: a fresh store has no on-device model to use.
        {DictationSettings::LocalASREnabledKey, QStringLiteral("false")},
    };
    return defaults;
}

void write(SettingsStore& settings)
{
    // Running this again changes nothing: the absent keys are present by then and the old engine
    // type has been replaced.
    for (const auto& [key, value] : table()) {
        const std::optional<QString> stored = settings.string(key);
        // A stored "false" for the sound effects stays, although the table says "true"; only the
        // engine type key has a stored value that is rewritten.
        if (!stored)
            settings.setString(key, value);
        else if (key == DictationSettings::EngineTypeKey && *stored == QStringLiteral("16k_zh"))
            settings.setString(key, DictationSettings::DefaultEngineType);
    }
}

} // namespace StartupDefaults
