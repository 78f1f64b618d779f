#pragma once

#include <QString>

#include <optional>

// Labels of the general-mode hot key as the user sees them, and whether the middle mouse button
// triggers the general mode too. Reads the settings through SettingsManager; any thread.
class HotkeyDisplayHelper {
public:
    HotkeyDisplayHelper() = delete;

    // "fn_shift" → "Fn+Shift"; a code outside the table comes back unchanged (exact case).
    static QString displayName(const QString& code);

    // True when "/vorlin/hotkey/general_mouse_middle_trigger" is "true", or when the hot key
    // itself still holds the older setting "mouse_middle".
    static bool isGeneralModeMouseMiddleTriggerEnabled();

    // The whole general-mode trigger: the stored code (none or "mouse_middle" means the default
    // "fn_shift") as a label, followed by " + Mouse Middle" when that trigger is on.
    static QString generalModeHotkeyDisplayText(const std::optional<QString>& code);
};
