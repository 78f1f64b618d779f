#pragma once

#include <QString>

// The settings keys of a dictation's engine, result chain and sounds, with the values a fresh
// install starts with: the settings pages, the status menu and the dictation path name them
// through these.
namespace DictationSettings {

// The cloud engine's model type.
inline const QString EngineTypeKey = QStringLiteral("/vorlin/current_qasr_type");
inline const QString DefaultEngineType = QStringLiteral("16k_zh_en_2.0");
// Recorded files are recognised on this machine when "true", else by the server.
inline const QString LocalASREnabledKey = QStringLiteral("/vorlin/local_asr/enabled");
// "realtime" streams a file to the cloud engine; anything else sends it whole.
inline const QString RecognitionModeKey = QStringLiteral("/vorlin/speech/recognition_mode");
inline const QString TextCorrectionEnabledKey = QStringLiteral("/vorlin/text_correction/enabled");
// The language a result is translated to; "default" translates nothing.
inline const QString OutputLanguageKey = QStringLiteral("/vorlin/output/language");
inline const QString DefaultOutputLanguage = QStringLiteral("default");
// The automatic Enter after a result, and the key it presses.
inline const QString OverOverEnableKey = QStringLiteral("/vorlin/over_over/enable");
inline const QString OverOverKeyTypeKey = QStringLiteral("/vorlin/over_over/key_type");
inline const QString DefaultOverOverKeyType = QStringLiteral("enter");
// The start and stop sounds play unless this is "false".
inline const QString SoundEffectsKey = QStringLiteral("/audio/enable_sound_effects");

} // namespace DictationSettings
