/*
 * Builds the label of the general-mode trigger from a key code and the middle-button settings. The
 * caller passes the key, while the button's state is read from the settings on each call, so a
 * changed setting shows in the next label.
 */
#include "HotkeyDisplayHelper.h"

#include "util/HotkeySettings.h"
#include "util/SettingsManager.h"

#include <QHash>

QString HotkeyDisplayHelper::displayName(const QString& code)
{
    // Built once, on the first call; later calls only read it, so threads can share it.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("fn"), QStringLiteral("Fn")},
        {QStringLiteral("fn_shift"), QStringLiteral("Fn+Shift")},
        {QStringLiteral("ctrl_shift"), QStringLiteral("Ctrl+Shift")},
        {QStringLiteral("left_option"), QStringLiteral("Left Alt")},
        {QStringLiteral("right_command"), QStringLiteral("Right Super")},
        {QStringLiteral("left_control"), QStringLiteral("Left Control")},
        {QStringLiteral("right_control"), QStringLiteral("Right Control")},
        {HotkeySettings::LegacyMouseMiddle, QStringLiteral("Mouse Middle")},
    };
    return labels.value(code, code);
}

bool HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled()
{
    SettingsStore& settings = SettingsManager::defaults();
    if (settings.string(HotkeySettings::MouseMiddleTriggerKey) == QStringLiteral("true"))
        return true;
    return settings.string(HotkeySettings::GeneralKey) == HotkeySettings::LegacyMouseMiddle;
}

QString HotkeyDisplayHelper::generalModeHotkeyDisplayText(const QString& keyInEffect)
{
    QString text = displayName(keyInEffect);
    // With the trigger on, "fn_shift" reads "Fn+Shift + Mouse Middle".
    if (isGeneralModeMouseMiddleTriggerEnabled())
        text += QStringLiteral(" + Mouse Middle");
    return text;
}
