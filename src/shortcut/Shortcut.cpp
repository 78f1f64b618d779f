/*
 * Builds modifier-only shortcuts from numbered key types and keeps references to them so that they
 * can be withdrawn together. Registration looks the number up in HotkeyType and hands the handlers
 * to ShortcutManager, where the matching happens. Separately, a device observer compares Fn
 * availability with the value last seen and reports changes.
 */
#include "Shortcut.h"

#include "platform/input/InputMonitor.h"
#include "shortcut/HotkeyType.h"
#include "shortcut/MouseMiddleTriggerManager.h"
#include "shortcut/ShortcutManagerShortcut.h"
#include "util/Console.h"
#include "util/Logger.h"

namespace {

Shortcut*& sharedSlot()
{
    static Shortcut* registry = nullptr;
    return registry;
}

} // namespace

Shortcut& Shortcut::shared()
{
    Shortcut*& registry = sharedSlot();
    if (!registry) {
        // The standard registry has its own static, so a null slot brings the same object back
        // instead of building a second one.
        static Shortcut* standard = new Shortcut({
            .manager = &ShortcutManager::shared(),
            .mouse = &MouseMiddleTriggerManager::shared(),
            .monitor = &InputMonitor::shared(),
            .print = &Console::printLine,
            .warning = [](const QString& line) { VLOG_WARNING(line); },
        }); // kept for the life of the process
        registry = standard;
    }
    return *registry;
}

Shortcut* Shortcut::replaceSharedForTesting(Shortcut* registry)
{
    return std::exchange(sharedSlot(), registry);
}

Shortcut::Shortcut(Options options)
    : m_options(std::move(options))
    , m_functionKeyAvailable(m_options.monitor->isFunctionKeyAvailable())
{
    m_deviceObserver = m_options.monitor->addDeviceObserver([this](int, bool) { devicesChanged(); });
}

Shortcut::~Shortcut()
{
    // The observer's callback captures a bare this, so it must not outlive the object.
    m_options.monitor->removeMonitor(m_deviceObserver);
}

void Shortcut::devicesChanged()
{
    const bool available = m_options.monitor->isFunctionKeyAvailable();
    // The exchange stores the new value even when no handler is set. Going from true to false
    // stores false, compares it with the old true, and so reaches the handler.
    if (available == std::exchange(m_functionKeyAvailable, available) || !m_availabilityHandler)
        return;
    const std::function<void()> handler = m_availabilityHandler; // it may register again
    handler();
}

void Shortcut::registerKeyType(int keyType, std::function<void()> onKeyDown, std::function<void()> onKeyUp,
                               ShortcutManager::CancelHandler onCancel)
{
    const HotkeyType* type = HotkeyType::withNumber(keyType);
    if (!type)
        return;
    // A warning only: the shortcut is still made, so it is in place if a keyboard that reports Fn
    // turns up later.
    if (const std::optional<QString> reason = unavailableReason(keyType))
        m_options.warning(QStringLiteral("热键 %1 在本机无法触发：%2").arg(type->name, *reason));
    const auto printing = [this](QString line) { return [this, line] { m_options.print(line); }; };
    m_shortcuts.append(ShortcutManager::Shortcut::create(
        *m_options.manager, std::nullopt, type->modifiers,
        onKeyDown ? std::move(onKeyDown) : printing(type->lineLabel + QStringLiteral(" 按下")),
        onKeyUp ? std::move(onKeyUp) : printing(type->lineLabel + QStringLiteral(" 抬起")), std::move(onCancel)));
}

void Shortcut::unregisterAll()
{
    m_options.mouse->stopMonitoring();
    // The manager holds its own strong references, so clearing the list alone would leave the
    // shortcuts live.
    for (const ShortcutManager::ShortcutPtr& shortcut : std::as_const(m_shortcuts))
        m_options.manager->unregisterShortcut(shortcut.get());
    m_shortcuts.clear();
}

bool Shortcut::isKeyTypeAvailable(int keyType) const
{
    // unavailableReason gives no reason for an unknown number either, hence the separate table
    // check.
    return HotkeyType::withNumber(keyType) && !unavailableReason(keyType);
}

std::optional<QString> Shortcut::unavailableReason(int keyType) const
{
    const HotkeyType* type = HotkeyType::withNumber(keyType);
    if (!type || !type->needsFunctionKey || m_options.monitor->isFunctionKeyAvailable())
        return std::nullopt;
    return QStringLiteral("读不到 Fn 键，需要加入 input 用户组并重新登录");
}
