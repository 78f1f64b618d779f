#pragma once

#include "shortcut/ShortcutManager.h"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// A key combination with its press and release handlers, and for a modifier-only one a cancel
// handler: a press that something interrupted (another key joined it, the screen locked) runs it
// in place of its release, with what it was (ShortcutManager). It registers itself with its manager when it is made, so it is live from
// creation; the manager holds it strongly while registered and compares shortcuts by identity.
// Pausing takes it out of the manager's list and resuming appends it again (unless it is there).
// Destroying it takes it out too.
//
// Threads: the manager's, the main thread.
class ShortcutManager::Shortcut : public std::enable_shared_from_this<Shortcut> {
public:
    using Handler = std::function<void()>;
    using CancelHandler = ShortcutManager::CancelHandler;

    // A new shortcut (absent keyCode: modifier-only), registered with the manager.
    static std::shared_ptr<Shortcut> create(ShortcutManager& manager, std::optional<KeyCode> keyCode,
                                            ModifierKey modifiers, Handler keyDownHandler, Handler keyUpHandler,
                                            CancelHandler keyCancelHandler = {});
    // The same with the shared manager.
    static std::shared_ptr<Shortcut> create(std::optional<KeyCode> keyCode, ModifierKey modifiers,
                                            Handler keyDownHandler, Handler keyUpHandler);
    ~Shortcut();
    Shortcut(const Shortcut&) = delete;
    Shortcut& operator=(const Shortcut&) = delete;

    QUuid identifier() const { return m_identifier; }
    std::optional<KeyCode> keyCode() const { return m_keyCode; }
    ModifierKey modifiers() const { return m_modifiers; }
    const Handler& keyDownHandler() const { return m_keyDownHandler; }
    const Handler& keyUpHandler() const { return m_keyUpHandler; }
    const CancelHandler& keyCancelHandler() const { return m_keyCancelHandler; }
    bool isModifierOnly() const { return !m_keyCode; }

    bool isPaused() const { return m_isPaused; }
    // The flag is stored first, then the manager's list is changed.
    void setPaused(bool paused);

private:
    Shortcut(ShortcutManager& manager, std::optional<KeyCode> keyCode, ModifierKey modifiers, Handler keyDownHandler,
             Handler keyUpHandler, CancelHandler keyCancelHandler);

    QPointer<ShortcutManager> m_manager;
    QUuid m_identifier;
    std::optional<KeyCode> m_keyCode;
    ModifierKey m_modifiers;
    Handler m_keyDownHandler;
    Handler m_keyUpHandler;
    CancelHandler m_keyCancelHandler;
    bool m_isPaused = false;
};
