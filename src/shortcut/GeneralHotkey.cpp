/*
 * Resolves a stored hot key name to the one in effect by asking the registry whether its key type
 * is available. current() feeds in the live store and registry, while inEffect() takes both as
 * arguments.
 */
#include "GeneralHotkey.h"

#include "shortcut/HotkeyType.h"
#include "shortcut/Shortcut.h"
#include "util/HotkeySettings.h"
#include "util/SettingsManager.h"

namespace GeneralHotkey {

QString inEffect(const std::optional<QString>& stored, const Shortcut& registry)
{
    if (!stored || *stored == HotkeySettings::LegacyMouseMiddle)
        return defaultKey(registry);
    const HotkeyType* type = HotkeyType::named(*stored);
    if (type && !registry.isKeyTypeAvailable(type->number))
        return defaultKey(registry);
    return *stored;
}

QString defaultKey(const Shortcut& registry)
{
    // The dereference relies on the HotkeyType table having a row named DefaultKey; renaming it in
    // one place only would make named() return null here.
    return registry.isKeyTypeAvailable(HotkeyType::named(DefaultKey)->number) ? DefaultKey : FallbackKey;
}

QString current()
{
    return inEffect(SettingsManager::defaults().string(HotkeySettings::GeneralKey), Shortcut::shared());
}

} // namespace GeneralHotkey
