#pragma once

#include <QString>

class SettingsStore;

// The two labels of the onboarding's completion page, read from the settings each time.
namespace CompleteViewText {

// The dictation hot key's label: the key in effect for the stored code (GeneralHotkey, with the
// shared registry) as HotkeyDisplayHelper names it; a code it does not know shows as stored.
QString hotkeyLabel(const SettingsStore& settings);
// The overlay position's label of the stored "/vorlin/floating_window/position".
QString floatingWindowPositionText(const SettingsStore& settings);
// "左上角", "顶部中间", … for the six exact position names; "底部中间" for any other text.
QString positionLabel(const QString& position);

} // namespace CompleteViewText
