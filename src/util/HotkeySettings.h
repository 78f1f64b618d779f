#pragma once

#include <QString>

// The settings keys of the hot keys: every reader and writer names them through these.
namespace HotkeySettings {

// The dictation (general-mode) hot key's name; GeneralHotkey says which key is in effect.
inline const QString GeneralKey = QStringLiteral("/vorlin/hotkey/start");
inline const QString AssistantKey = QStringLiteral("/vorlin/hotkey/assistant_mode");
inline const QString MouseMiddleTriggerKey = QStringLiteral("/vorlin/hotkey/general_mouse_middle_trigger");
// The long-recording key, and how long the dictation key is held before a press counts as long.
inline const QString RecordingModeKey = QStringLiteral("/vorlin/hotkey/recording_mode");
inline const QString DefaultRecordingMode = QStringLiteral("right_command");
inline const QString LongPressDurationKey = QStringLiteral("/vorlin/hotkey/long_press_duration");
// The older general key: Fn+Shift with the middle button on.
inline const QString LegacyMouseMiddle = QStringLiteral("mouse_middle");

} // namespace HotkeySettings
