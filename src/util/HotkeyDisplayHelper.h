#pragma once

#include <QString>

// Labels of the general-mode hot key as the user sees them, and whether the middle mouse button
// triggers the general mode too. Reads the settings through SettingsManager; any thread.
class HotkeyDisplayHelper {
public:
    HotkeyDisplayHelper() = delete;

    // "fn_shift" → "Fn+Shift"; the keys a Mac calls Option and Command are named as this
    // keyboard labels them ("left_option" → "Left Alt", "right_command" → "Right Super"). A code
    // outside the table comes back unchanged (exact case).
    static QString displayName(const QString& code);

    // True when "/vorlin/hotkey/general_mouse_middle_trigger" is "true", or when the hot key
    // itself still holds the older setting "mouse_middle".
    static bool isGeneralModeMouseMiddleTriggerEnabled();

    // The whole general-mode trigger: the key in effect (GeneralHotkey) as a label, followed by
    // " + Mouse Middle" when that trigger is on.
    static QString generalModeHotkeyDisplayText(const QString& keyInEffect);
};
