#include "HotkeyDisplayHelper.h"

#include "util/SettingsManager.h"

#include <QHash>

namespace {

const QString kMouseMiddle = QStringLiteral("mouse_middle");

} // namespace

QString HotkeyDisplayHelper::displayName(const QString& code)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("fn"), QStringLiteral("Fn")},
        {QStringLiteral("fn_shift"), QStringLiteral("Fn+Shift")},
        {QStringLiteral("ctrl_shift"), QStringLiteral("Ctrl+Shift")},
        {QStringLiteral("left_option"), QStringLiteral("Left Option")},
        {QStringLiteral("right_command"), QStringLiteral("Right Command")},
        {QStringLiteral("left_control"), QStringLiteral("Left Control")},
        {QStringLiteral("right_control"), QStringLiteral("Right Control")},
        {kMouseMiddle, QStringLiteral("Mouse Middle")},
    };
    return labels.value(code, code);
}

bool HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled()
{
    SettingsStore& settings = SettingsManager::defaults();
    if (settings.string(QStringLiteral("/vorlin/hotkey/general_mouse_middle_trigger")) == QStringLiteral("true"))
        return true;
    return settings.string(QStringLiteral("/vorlin/hotkey/start")) == kMouseMiddle;
}

QString HotkeyDisplayHelper::generalModeHotkeyDisplayText(const std::optional<QString>& code)
{
    const QString effective = (!code || *code == kMouseMiddle) ? QStringLiteral("fn_shift") : *code;
    QString text = displayName(effective);
    if (isGeneralModeMouseMiddleTriggerEnabled())
        text += QStringLiteral(" + Mouse Middle");
    return text;
}
