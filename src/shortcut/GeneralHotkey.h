#pragma once

#include <QString>

#include <optional>

class Shortcut;

// The dictation (general-mode) hot key in effect on this machine: the key the registration
// registers and the one that the status menu, the settings page, the onboarding, the tutorial
// and the dashboard name. The one rule; every reader asks it.
//
// A stored key that this machine can fire stands. Absent, the older "mouse_middle", or a key
// that needs Fn where no keyboard's Fn can be read, the key in effect is the default Fn+Shift
// where Fn can be read, else Right Control: it fires on X11 and is no part of the assistant's
// Control+Shift. Nothing is stored for it, so once Fn can be read the stored or default choice is
// back. A name outside the key types stands as stored; the registration takes it for the default.
//
// Main thread (the registry's).
namespace GeneralHotkey {

inline const QString DefaultKey = QStringLiteral("fn_shift");
inline const QString FallbackKey = QStringLiteral("right_control");

QString inEffect(const std::optional<QString>& stored, const Shortcut& registry);
// Fn+Shift where Fn can be read, else Right Control.
QString defaultKey(const Shortcut& registry);
// The stored choice in the settings store, with the shared registry.
QString current();

} // namespace GeneralHotkey
