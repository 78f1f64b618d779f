#pragma once

#include <QString>

// The settings keys of the hot keys: every reader and writer names them through these.
namespace HotkeySettings {

// The dictation (general-mode) hot key's name; GeneralHotkey says which key is in effect.
inline const QString GeneralKey = QStringLiteral("/vorlin/hotkey/start");
inline const QString AssistantKey = QStringLiteral("/vorlin/hotkey/assistant_mode");
inline const QString MouseMiddleTriggerKey = QStringLiteral("/vorlin/hotkey/general_mouse_middle_trigger");
// The older general key: Fn+Shift with the middle button on.
inline const QString LegacyMouseMiddle = QStringLiteral("mouse_middle");

} // namespace HotkeySettings
