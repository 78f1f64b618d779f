/*
 * Creates shortcuts and keeps their place in the manager's list in line with their lifetime and
 * paused state. The manager is held through a QPointer, so a shortcut that outlives it skips the
 * calls to it.
 */
#include "ShortcutManagerShortcut.h"

std::shared_ptr<ShortcutManager::Shortcut> ShortcutManager::Shortcut::create(ShortcutManager& manager,
                                                                             std::optional<KeyCode> keyCode,
                                                                             ModifierKey modifiers,
                                                                             Handler keyDownHandler,
                                                                             Handler keyUpHandler,
                                                                             CancelHandler keyCancelHandler)
{
    // The constructor is private, which rules out std::make_shared. Registration waits until the
    // shared_ptr exists, since the manager stores one and setPaused later relies on
    // shared_from_this.
    std::shared_ptr<Shortcut> shortcut(new Shortcut(manager, keyCode, modifiers, std::move(keyDownHandler),
                                                    std::move(keyUpHandler), std::move(keyCancelHandler)));
    manager.registerShortcut(shortcut);
    return shortcut;
}

std::shared_ptr<ShortcutManager::Shortcut> ShortcutManager::Shortcut::create(std::optional<KeyCode> keyCode,
                                                                             ModifierKey modifiers,
                                                                             Handler keyDownHandler,
                                                                             Handler keyUpHandler)
{
    // No cancel handler is passed, so an interrupted press of such a shortcut ends without a
    // callback.
    return create(ShortcutManager::shared(), keyCode, modifiers, std::move(keyDownHandler), std::move(keyUpHandler));
}

ShortcutManager::Shortcut::Shortcut(ShortcutManager& manager, std::optional<KeyCode> keyCode, ModifierKey modifiers,
                                    Handler keyDownHandler, Handler keyUpHandler, CancelHandler keyCancelHandler)
    : m_manager(&manager)
    , m_identifier(QUuid::createUuid())
    , m_keyCode(keyCode)
    , m_modifiers(modifiers)
    , m_keyDownHandler(std::move(keyDownHandler))
    , m_keyUpHandler(std::move(keyUpHandler))
    , m_keyCancelHandler(std::move(keyCancelHandler))
{
}

ShortcutManager::Shortcut::~Shortcut()
{
    if (m_manager)
        m_manager->unregisterShortcut(this);
}

void ShortcutManager::Shortcut::setPaused(bool paused)
{
    // The manager loops over a copy of its list, so this flag is what stops a shortcut paused by
    // an earlier handler of the same event.
    m_isPaused = paused;
    if (!m_manager)
        return;
    // Pausing during a held press also clears its pressed state, so neither the release nor the
    // cancel handler follows.
    if (paused)
        m_manager->unregisterShortcut(this);
    else
        m_manager->registerShortcut(shared_from_this());
}
