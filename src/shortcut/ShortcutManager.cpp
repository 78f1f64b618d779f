/*
 * Matches modifier and key events against the registered shortcuts and runs their handlers.
 * Monitor events enter handleEvent, pass the lock and keyboard checks, and go to applyModifiers
 * for modifier-only shortcuts or to handleKey for those with a key. On the modifier-only path a
 * press enters m_pressed and m_pressedSinceKeysUp, then leaves m_pressed by a release, or moves to
 * m_cancelled by an interruption. The press observer and the lock policy interrupt held presses
 * from outside that path.
 */
#include "ShortcutManager.h"

#include "platform/input/VirtualKeyTable.h"
#include "platform/x11/ScreenLockPolicy.h"
#include "shortcut/HIDEventMonitor.h"
#include "shortcut/KeyboardManager.h"
#include "shortcut/ShortcutManagerShortcut.h"
#include "util/Console.h"
#include "util/Logger.h"

#include <QPointer>

ShortcutManager& ShortcutManager::shared()
{
    static ShortcutManager* instance = new ShortcutManager({
        .monitor = &InputMonitor::shared(),
        .hidEventMonitor = &HIDEventMonitor::shared(),
        .keyboardManager = []() -> KeyboardManager& { return KeyboardManager::shared(); },
        .lockPolicy = &ScreenLockPolicy::shared(),
        .print = &Console::printLine,
        .warning = [](const QString& line) { VLOG_WARNING(line); },
    }); // kept for the life of the process
    return *instance;
}

ShortcutManager::ShortcutManager(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    startMonitoring();
    m_options.hidEventMonitor->setKeyEventHandler(
        [self = QPointer(this)](int vendorID, int productID, bool /*pressed*/, bool isBuiltIn) {
            // The HID monitor is not owned and may outlive the manager, so the handler checks
            // before it stores the report.
            if (self)
                self->m_lastKeyboardEvent = KeyboardReport{vendorID, productID, isBuiltIn};
        });
    if (m_options.lockPolicy)
        connect(m_options.lockPolicy, &ScreenLockPolicy::lockedChanged, this, &ShortcutManager::screenLockChanged);
}

ShortcutManager::~ShortcutManager()
{
    for (const std::optional<InputMonitor::MonitorId>& id : {m_eventMonitor, m_pressObserver}) {
        if (id)
            m_options.monitor->removeMonitor(*id);
    }
    if (m_options.lockPolicy)
        m_options.lockPolicy->setWatching(this, false);
    m_options.hidEventMonitor->stop();
    m_options.hidEventMonitor->setKeyEventHandler(nullptr);
    // Dropped after the list is empty: a shortcut going away unregisters itself.
    const QList<ShortcutPtr> shortcuts = std::exchange(m_registeredShortcuts, {});
}

void ShortcutManager::registerShortcut(const ShortcutPtr& shortcut)
{
    if (shortcut && !m_registeredShortcuts.contains(shortcut))
        m_registeredShortcuts.append(shortcut);
}

void ShortcutManager::unregisterShortcut(const Shortcut* shortcut)
{
    m_registeredShortcuts.removeIf([shortcut](const ShortcutPtr& entry) { return entry.get() == shortcut; });
    // Removing the list entry may have destroyed the shortcut, so from here the pointer serves as
    // a set key and is not dereferenced. A held press ends without its release or cancel handler.
    m_pressed.remove(shortcut);
    m_cancelled.remove(shortcut);
    m_pressedSinceKeysUp.remove(shortcut);
    followPresses();
}

void ShortcutManager::startMonitoring()
{
    if (m_eventMonitor)
        return;
    // Keys typed alone are never read: they would be every key the user types.
    m_eventMonitor = m_options.monitor->addKeyMonitor([this](const InputMonitor::KeyEvent& event) { handleEvent(event); },
                                                      InputMonitor::Wants::KeysWithModifiersHeld);
    // A key only ends a press that is held, which holds a modifier (Fn included).
    m_pressObserver = m_options.monitor->addPressObserver(
        [this](const InputMonitor::Press& press) {
            // Modifiers are left to applyModifiers, which sees them as joined bits; counting them
            // here could cancel a press because of its own keys.
            if (!press.isModifier)
                interruptPresses(Interruption::Key);
        },
        InputMonitor::Wants::KeysWithModifiersHeld);
    m_options.print(QStringLiteral("✅ [ShortcutManager] 双事件监听器已设置：Global Monitor（其他应用）+ Local Monitor（自己应用）"));
    if (!m_options.monitor->usesEvdevKeycodes()) {
        m_options.warning(QStringLiteral("[ShortcutManager] the X server's keycodes are not evdev's; keys are mapped "
                                         "by their keysyms"));
    }
}

void ShortcutManager::handleEvent(const InputMonitor::KeyEvent& event)
{
    // A refused event is dropped before it changes any state, so m_currentModifiers stays as the
    // last accepted event left it.
    if ((m_options.lockPolicy && m_options.lockPolicy->isAnnouncedLocked()) || !acceptsKeyboard())
        return;
    switch (event.type) {
    case InputMonitor::KeyEventType::FlagsChanged:
        handleFlagsChanged(event);
        break;
    case InputMonitor::KeyEventType::KeyDown:
    case InputMonitor::KeyEventType::KeyUp:
        handleKey(event);
        break;
    default:
        break;
    }
}

bool ShortcutManager::acceptsKeyboard()
{
    KeyboardManager& keyboards = m_options.keyboardManager();
    // Before the first HID report the source of an event is unknown: it is accepted when no
    // keyboard is selected or the selected one is built in, and refused otherwise.
    if (!m_lastKeyboardEvent) {
        const std::optional<KeyboardDevice> selected = keyboards.selectedKeyboard();
        return !selected || selected->isBuiltIn;
    }
    return keyboards.shouldAcceptKeyEvent(m_lastKeyboardEvent->vendorID, m_lastKeyboardEvent->productID,
                                          m_lastKeyboardEvent->isBuiltIn);
}

void ShortcutManager::handleKey(const InputMonitor::KeyEvent& event)
{
    const bool down = event.type == InputMonitor::KeyEventType::KeyDown;
    const std::optional<KeyCode> key = keyCodeFromRawValue(event.keyCode);
    if (!key)
        return;
    const ModifierKey modifiers = modifierKey(event.modifierFlags, event.keyCode);
    const QList<ShortcutPtr> shortcuts = m_registeredShortcuts;
    for (const ShortcutPtr& shortcut : shortcuts) {
        // The modifier sets must be equal, so an extra modifier prevents a match. The event's own
        // key is the ordinary one here, so a held modifier shows as its generic bit: Control+A
        // carries control whichever Control key is down.
        if (shortcut->isPaused() || shortcut->keyCode() != key || shortcut->modifiers() != modifiers)
            continue;
        const Shortcut::Handler& handler = down ? shortcut->keyDownHandler() : shortcut->keyUpHandler();
        if (handler)
            handler();
    }
}

void ShortcutManager::interruptPresses(Interruption interruption)
{
    const QList<ShortcutPtr> shortcuts = m_registeredShortcuts;
    for (const ShortcutPtr& shortcut : shortcuts) {
        // Checked at each turn, because an earlier cancel handler may have unregistered this
        // shortcut, which also takes it out of m_pressed.
        if (m_pressed.contains(shortcut.get()))
            interrupt(shortcut, interruption);
    }
    followPresses();
}

void ShortcutManager::interrupt(const ShortcutPtr& shortcut, Interruption interruption)
{
    // The shortcut changes sets before its handler runs, so a handler that leads back here does
    // not cancel the same press twice.
    m_pressed.remove(shortcut.get());
    m_cancelled.insert(shortcut.get());
    if (shortcut->keyCancelHandler())
        shortcut->keyCancelHandler()(interruption);
}

void ShortcutManager::handleFlagsChanged(const InputMonitor::KeyEvent& event)
{
    applyModifiers(modifierKey(event.modifierFlags, event.keyCode));
}

void ShortcutManager::applyModifiers(ModifierKey newModifiers)
{
    // Released keeps the sides, joined ignores them. With Right Control held the current set is
    // {rightControl}; when left Shift goes down, the event names Shift, so the new set is
    // {control, shift}. Released is then {rightControl}, though that key is still down, while
    // joined is exactly {shift}. Compared with sides, control would seem to have joined too.
    const ModifierKey released = m_currentModifiers.subtracting(newModifiers);
    // Caps Lock is a lock, not a key held: engaging it joins nothing.
    const ModifierKey joined = sideless(newModifiers).subtracting(sideless(m_currentModifiers)).subtracting(ModifierKey::capsLock);
    m_currentModifiers = newModifiers;
    // Taken before the loop so that two shortcuts with the same modifiers can both start on one
    // event; with the live set the first would block the second.
    const QSet<const Shortcut*> pressedBefore = m_pressedSinceKeysUp;
    std::optional<bool> locked; // asked once, and only when a press would run
    const QList<ShortcutPtr> shortcuts = m_registeredShortcuts;
    for (const ShortcutPtr& shortcut : shortcuts) {
        if (shortcut->isPaused() || !shortcut->isModifierOnly())
            continue;
        const ModifierKey modifiers = shortcut->modifiers();
        if (m_cancelled.contains(shortcut.get())) {
            // Compared without sides: after Right Control is cancelled by Shift, lifting Shift
            // leaves {control}, which is disjoint from {rightControl} and would end the cancelled
            // state while the key is still held.
            if (sideless(modifiers).isDisjoint(sideless(m_currentModifiers)))
                m_cancelled.remove(shortcut.get());
            continue;
        }
        if (m_pressed.contains(shortcut.get())) {
            // Joined is tested first, because released may name a key that is still down, as Right
            // Control does when Shift joins it; the release handler would then run by mistake.
            if (!joined.isEmpty()) {
                interrupt(shortcut, Interruption::Modifier);
            } else if (!released.isEmpty() && !modifiers.isDisjoint(released)
                       && modifiers.isSubset(released.unionWith(m_currentModifiers))) {
                // The first key lifted ends the press. For Control+Shift, lifting Shift gives
                // released {shift} and current {control}; together they cover the combination, so
                // the release handler runs while Control is still down.
                m_pressed.remove(shortcut.get());
                if (shortcut->keyUpHandler())
                    shortcut->keyUpHandler()();
            }
            continue;
        }
        // The shortcut's own earlier press does not block it: Control+Shift can fire again when
        // Shift is lifted and pressed anew with Control held throughout.
        const bool anotherPressed = !(pressedBefore.isEmpty() || pressedBefore == QSet<const Shortcut*>{shortcut.get()});
        if (newModifiers.isEmpty() || modifiers != newModifiers || anotherPressed)
            continue;
        if (!locked)
            locked = isLocked();
        if (*locked)
            continue;
        // Both sets are filled before the handler runs. If the handler unregisters the shortcut,
        // its entries go too; inserting afterwards would leave a stale pointer.
        m_pressed.insert(shortcut.get());
        m_pressedSinceKeysUp.insert(shortcut.get());
        if (shortcut->keyDownHandler())
            shortcut->keyDownHandler()();
    }
    // Caps Lock is left out, or while it is on the keys would never count as all up and later hot
    // keys would stay blocked.
    if (m_currentModifiers.subtracting(ModifierKey::capsLock).isEmpty())
        m_pressedSinceKeysUp.clear();
    followPresses();
}

bool ShortcutManager::isLocked()
{
    if (!m_options.lockPolicy || !m_options.lockPolicy->isLocked())
        return false;
    m_options.print(QStringLiteral("🔒 [ShortcutManager] 屏幕已锁定，热键不触发"));
    return true;
}

void ShortcutManager::screenLockChanged(bool locked)
{
    if (!locked)
        return;
    // Behind a lock a held combination would go on (a dictation of what is said at the lock
    // screen): it ends, and everything but Caps Lock counts as lifted.
    interruptPresses(Interruption::Lock);
    m_currentModifiers = m_currentModifiers.intersection(ModifierKey::capsLock);
    // Must follow interruptPresses, which has just put the held shortcuts into m_cancelled; in the
    // other order they would stay marked past the unlock.
    m_cancelled.clear();
    m_pressedSinceKeysUp.clear();
}

void ShortcutManager::followPresses()
{
    if (m_options.lockPolicy)
        m_options.lockPolicy->setWatching(this, !m_pressed.isEmpty());
}

ShortcutManager::ModifierKey ShortcutManager::sideless(ModifierKey modifiers)
{
    const std::pair<ModifierKey, ModifierKey> sides[] = {
        {ModifierKey::rightShift, ModifierKey::shift},
        {ModifierKey::rightOption, ModifierKey::option},
        {ModifierKey::rightCommand, ModifierKey::command},
        {ModifierKey::rightControl, ModifierKey::control},
    };
    for (const auto& [right, generic] : sides) {
        // {rightControl, shift} becomes {control, shift}; a generic bit that is already there is
        // unaffected.
        if (modifiers.remove(right))
            modifiers.insert(generic);
    }
    return modifiers;
}

ShortcutManager::ModifierKey ShortcutManager::modifierKey(quint32 flags, std::optional<quint32> eventKeyCode)
{
    using namespace VirtualKeyTable;
    // The flags carry no side, so only the event's own key can supply one: ControlFlag gives
    // rightControl when that key is RightControl, and control for any other key or for none.
    const auto sided = [eventKeyCode](quint32 rightKey, ModifierKey right, ModifierKey generic) {
        return eventKeyCode == rightKey ? right : generic;
    };
    ModifierKey result;
    if (flags & InputMonitor::CommandFlag)
        result.insert(sided(RightCommand, ModifierKey::rightCommand, ModifierKey::command));
    if (flags & InputMonitor::OptionFlag)
        result.insert(sided(RightOption, ModifierKey::rightOption, ModifierKey::option));
    if (flags & InputMonitor::ControlFlag)
        result.insert(sided(RightControl, ModifierKey::rightControl, ModifierKey::control));
    if (flags & InputMonitor::ShiftFlag)
        result.insert(sided(RightShift, ModifierKey::rightShift, ModifierKey::shift));
    if (flags & InputMonitor::FunctionFlag)
        result.insert(ModifierKey::function);
    if (flags & InputMonitor::CapsLockFlag)
        result.insert(ModifierKey::capsLock);
    return result;
}
