/*
 * Reads the hot-key settings and binds the coordinator's handlers to the keys they name.
 * registerShortcuts does the general key, then the middle button if its trigger is on, then the
 * assistant key, and remembers the general key's name. generalKeyChanged later compares that name
 * with the one now in effect, which tells whether registering again is needed.
 */
#include "HotkeyRegistration.h"

#include "shortcut/GeneralHotkey.h"
#include "shortcut/HotkeyType.h"
#include "shortcut/MouseMiddleTriggerManager.h"
#include "shortcut/Shortcut.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/HotkeySettings.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

namespace {

// The registry number of a stored key-type name; the fallback for a name outside the table.
int keyTypeNumber(const QString& name, int fallback)
{
    const HotkeyType* type = HotkeyType::named(name);
    return type ? type->number : fallback;
}

} // namespace

HotkeyRegistration::HotkeyRegistration(Shortcut* shortcuts, MouseMiddleTriggerManager* mouseMiddle, Handlers handlers)
    : m_shortcuts(shortcuts), m_mouseMiddle(mouseMiddle), m_handlers(std::move(handlers))
{
}

void HotkeyRegistration::registerShortcuts()
{
    VLOG_INFO(QStringLiteral("开始注册热键..."));
    const std::optional<QString> stored = SettingsManager::defaults().string(HotkeySettings::GeneralKey);
    // The key in effect and the trigger are both read before the migration below rewrites the
    // settings they come from.
    const QString keyName = GeneralHotkey::inEffect(stored, *m_shortcuts);
    const bool mouseMiddleOn = HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled();
    if (stored == HotkeySettings::LegacyMouseMiddle) {
        SettingsManager::set(GeneralHotkey::DefaultKey, HotkeySettings::GeneralKey);
        SettingsManager::set(QStringLiteral("true"), HotkeySettings::MouseMiddleTriggerKey);
    }
    VLOG_INFO(QStringLiteral("使用热键类型: ") + keyName);
    // Stopped before its handlers are replaced, and left stopped when the trigger is off.
    m_mouseMiddle->stopMonitoring();

    // Falls back in two steps: a name outside the table takes the default key's number, and 0 if
    // that name is unknown as well.
    const int keyType = keyTypeNumber(keyName, keyTypeNumber(GeneralHotkey::defaultKey(*m_shortcuts), 0));
    m_registeredGeneralKey = keyName;
    VLOG_INFO(QStringLiteral("开始注册一般模式热键...:%1").arg(keyType));
    const Handlers& handlers = m_handlers;
    // The closures hold their own copies of the handlers and the key name, so each press reports
    // the name it was registered under, even after the setting changes.
    const auto down = [handlers, keyName](DictationPress::Trigger trigger) {
        return [handlers, keyName, trigger] { handlers.generalDown(keyName, trigger); };
    };
    const auto up = [handlers, keyName] { handlers.generalUp(keyName); };
    const auto cancelled = [handlers, keyName](ShortcutManager::Interruption by) { handlers.generalCancelled(keyName, by); };
    m_shortcuts->registerKeyType(keyType, down(DictationPress::Trigger::Key), up, cancelled);
    if (mouseMiddleOn) {
        m_mouseMiddle->setMouseDownHandler(down(DictationPress::Trigger::MiddleButton));
        m_mouseMiddle->setMouseUpHandler(up);
        // The middle button's cancel brings no cause of its own, so it is passed on as Lock.
        m_mouseMiddle->setMouseCancelHandler([cancelled] { cancelled(ShortcutManager::Interruption::Lock); });
        m_mouseMiddle->startMonitoring();
        VLOG_INFO(QStringLiteral("General mode mouse middle trigger registered"));
    }
    VLOG_INFO(QStringLiteral("一般模式热键注册完成"));
    registerAssistantModeShortcut();
    VLOG_INFO(QStringLiteral("所有热键注册完成"));
}

void HotkeyRegistration::registerAssistantModeShortcut()
{
    VLOG_INFO(QStringLiteral("开始注册 AI 助手模式热键..."));
    const QString keyName =
        SettingsManager::defaults().string(HotkeySettings::AssistantKey).value_or(QStringLiteral("ctrl_shift"));
    VLOG_INFO(QStringLiteral("使用 AI 助手模式热键类型: ") + keyName);
    // An absent setting becomes "ctrl_shift" above; a stored name outside the table gets number 1
    // here.
    const int keyType = keyTypeNumber(keyName, 1);
    VLOG_INFO(QStringLiteral("开始注册 AI 助手模式热键...: %1").arg(keyType));
    m_shortcuts->registerKeyType(keyType, m_handlers.assistantDown, m_handlers.assistantUp, m_handlers.assistantCancelled);
    VLOG_INFO(QStringLiteral("AI 助手模式热键注册完成"));
}

bool HotkeyRegistration::generalKeyChanged() const
{
    const std::optional<QString> stored = SettingsManager::defaults().string(HotkeySettings::GeneralKey);
    // False until registerShortcuts has run once, as there is no name to compare with.
    return m_registeredGeneralKey && GeneralHotkey::inEffect(stored, *m_shortcuts) != *m_registeredGeneralKey;
}
