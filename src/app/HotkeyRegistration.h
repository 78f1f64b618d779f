#pragma once

#include "app/DictationPress.h"
#include "shortcut/ShortcutManager.h"

#include <QString>

#include <functional>
#include <optional>

class MouseMiddleTriggerManager;
class Shortcut;

// What the hot-key settings register, with which handlers: the general-mode key (and the middle
// button when its trigger is on) and the assistant key, on the shared registry. It adds to what
// is registered; the legacy general key "mouse_middle" is migrated on the way.
//
// Main thread, as the coordinator that owns it; the handlers run there.
class HotkeyRegistration {
public:
    // The coordinator's handlers, each with the registered key's name (the general key's) for its traces.
    struct Handlers {
        std::function<void(const QString& keyName, DictationPress::Trigger trigger)> generalDown;
        std::function<void(const QString& keyName)> generalUp;
        std::function<void(const QString& keyName, ShortcutManager::Interruption by)> generalCancelled;
        std::function<void()> assistantDown;
        std::function<void()> assistantUp;
        std::function<void(ShortcutManager::Interruption by)> assistantCancelled;
    };

    HotkeyRegistration(Shortcut* shortcuts, MouseMiddleTriggerManager* mouseMiddle, Handlers handlers);

    void registerShortcuts();
    void registerAssistantModeShortcut();
    // The general key in effect now differs from the one registered last.
    bool generalKeyChanged() const;

private:
    Shortcut* m_shortcuts;                  // not owned
    MouseMiddleTriggerManager* m_mouseMiddle; // not owned
    Handlers m_handlers;
    std::optional<QString> m_registeredGeneralKey; // by the last registration
};
