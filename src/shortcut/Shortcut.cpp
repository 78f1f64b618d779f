#include "Shortcut.h"

#include "platform/InputMonitor.h"
#include "shortcut/MouseMiddleTriggerManager.h"
#include "shortcut/ShortcutManagerShortcut.h"
#include "util/Console.h"

#include <iterator>

namespace {

struct KeyType {
    ModifierKey modifiers;
    const char* label; // of the default lines
    bool needsFunctionKey;
};

const KeyType kKeyTypes[] = {
    {{ModifierKey::function, ModifierKey::shift}, "Fn+Shift", true},
    {{ModifierKey::control, ModifierKey::shift}, "ctrl+Shift", false},
    {ModifierKey::function, "fn", true},
    {ModifierKey::option, "left option", false},
    {ModifierKey::rightCommand, "right command", false},
    {ModifierKey::control, "left control", false},
    {ModifierKey::rightControl, "right control", false},
};

const KeyType* keyTypeFor(int keyType)
{
    return keyType >= 0 && keyType < int(std::size(kKeyTypes)) ? &kKeyTypes[keyType] : nullptr;
}

} // namespace

Shortcut& Shortcut::shared()
{
    static Shortcut* instance = new Shortcut({
        .manager = &ShortcutManager::shared(),
        .mouse = &MouseMiddleTriggerManager::shared(),
        .isFunctionKeyAvailable = [] { return InputMonitor::shared().isFunctionKeyAvailable(); },
        .print = &Console::printLine,
    }); // kept for the life of the process
    return *instance;
}

Shortcut::Shortcut(Options options)
    : m_options(std::move(options))
{
}

Shortcut::~Shortcut() = default;

void Shortcut::registerKeyType(int keyType, std::function<void()> onKeyDown, std::function<void()> onKeyUp)
{
    const KeyType* type = keyTypeFor(keyType);
    if (!type)
        return;
    if (!isKeyTypeAvailable(keyType)) {
        m_options.print(QStringLiteral("[Shortcut] 热键类型 %1（%2）在本机无法触发：没有可读取的带 Fn 键的键盘"
                                       "（需要 /dev/input 的读取权限）")
                            .arg(keyType)
                            .arg(QLatin1String(type->label)));
    }
    const QString label = QLatin1String(type->label);
    const auto printing = [this](QString line) { return [this, line] { m_options.print(line); }; };
    m_shortcuts.append(ShortcutManager::Shortcut::create(
        *m_options.manager, std::nullopt, type->modifiers,
        onKeyDown ? std::move(onKeyDown) : printing(label + QStringLiteral(" 按下")),
        onKeyUp ? std::move(onKeyUp) : printing(label + QStringLiteral(" 抬起"))));
}

void Shortcut::unregisterAll()
{
    m_options.mouse->stopMonitoring();
    for (const ShortcutManager::ShortcutPtr& shortcut : std::as_const(m_shortcuts))
        m_options.manager->unregisterShortcut(shortcut.get());
    m_shortcuts.clear();
}

bool Shortcut::isKeyTypeAvailable(int keyType) const
{
    const KeyType* type = keyTypeFor(keyType);
    return type && (!type->needsFunctionKey || m_options.isFunctionKeyAvailable());
}
