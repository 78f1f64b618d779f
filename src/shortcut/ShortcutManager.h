#pragma once

#include "platform/input/InputMonitor.h"
#include "shortcut/KeyCode.h"
#include "shortcut/ModifierKey.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class HIDEventMonitor;
class KeyboardManager;
class ScreenLockPolicy;

// The one shortcut manager: it sees every key press, key release and modifier change, in other
// applications and in ours alike, drops the events of a keyboard other than the chosen one, and
// runs the handlers of the registered shortcuts in registration order. The hot keys are
// modifier-only shortcuts, matched on flags-changed events. A shortcut with a key is matched only
// while a modifier other than Caps Lock is held: keys typed alone are never read.
//
// A modifier-only shortcut's release runs only after its press ran. Its press runs only while no
// other shortcut's press has run since the keys were last all up: a hot key built on another one
// held (Shift joining a held Right Control) fires nothing.
//
// Once pressed (its press ran, its release did not), anything that joins the press interrupts
// it: its cancel handler runs in place of its release, saying what joined, and it fires nothing
// more until every key of it, on either side, is up again. Interruption::Key: a key that is no
// modifier (one without a virtual code too: Print, Pause, Menu, the media keys) or a mouse button
// (a click, a step of the wheel) went down, a shortcut of the focused application (Control+A,
// Control+click); such a key counts from every keyboard and mouse, whichever keyboard the filter
// accepts. Interruption::Modifier: another modifier went down. Interruption::Lock: the screen
// locked.
//
// While the screen is locked (ScreenLockPolicy, asked before a press runs) nothing is matched.
// No key is printed, logged or kept.
//
// Threads: main thread only; handlers run there, synchronously, over the list as it stood when
// the event arrived (a handler that adds or removes shortcuts changes only later events).
class ShortcutManager : public QObject {
    Q_OBJECT
public:
    using ModifierKey = ::ModifierKey;
    using KeyCode = ::KeyCode;
    class Shortcut; // ShortcutManagerShortcut.h
    using ShortcutPtr = std::shared_ptr<Shortcut>;
    // What ended a press in place of its release.
    enum class Interruption { Invalid = 0, Key, Modifier, Lock };
    using CancelHandler = std::function<void(Interruption interruption)>;

    // The keyboard of the most recent key input, as the HID monitor reported it.
    struct KeyboardReport {
        int vendorID = 0;
        int productID = 0;
        bool isBuiltIn = false;
        bool operator==(const KeyboardReport&) const = default;
    };

    struct Options {
        InputMonitor* monitor = nullptr;             // not owned
        HIDEventMonitor* hidEventMonitor = nullptr;  // not owned; stopped with the manager
        std::function<KeyboardManager&()> keyboardManager; // asked at the first event that is judged
        ScreenLockPolicy* lockPolicy = nullptr;      // not owned; none: never locked
        std::function<void(const QString& line)> print;   // standard output
        std::function<void(const QString& line)> warning; // the log
    };

    // On the process's monitors, keyboard manager and screen lock; created on first use (in
    // practice by the first shortcut), on the main thread.
    static ShortcutManager& shared();

    // Installs its HID handler and starts monitoring.
    explicit ShortcutManager(Options options, QObject* parent = nullptr);
    // Removes its monitor and stops the HID monitor.
    ~ShortcutManager() override;

    // Appends the shortcut unless that same object is registered already.
    void registerShortcut(const ShortcutPtr& shortcut);
    // Removes every occurrence of that object.
    void unregisterShortcut(const Shortcut* shortcut);
    QList<ShortcutPtr> registeredShortcuts() const { return m_registeredShortcuts; }

    ModifierKey currentModifiers() const { return m_currentModifiers; }
    std::optional<KeyboardReport> lastKeyboardEvent() const { return m_lastKeyboardEvent; }

    void startMonitoring();
    // The keyboard filter, then dispatch by event type.
    void handleEvent(const InputMonitor::KeyEvent& event);

    // The modifier set of a key event: its flags, with the side of the modifier that the event's
    // own key (when given) names. A modifier already held when another key changed shows by its
    // generic bit.
    static ModifierKey modifierKey(quint32 flags, std::optional<quint32> eventKeyCode);

private:
    bool acceptsKeyboard();
    void handleKey(const InputMonitor::KeyEvent& event);
    // Every pressed shortcut is interrupted.
    void interruptPresses(Interruption interruption);
    void interrupt(const ShortcutPtr& shortcut, Interruption interruption);
    void handleFlagsChanged(const InputMonitor::KeyEvent& event);
    void applyModifiers(ModifierKey newModifiers);
    bool isLocked();
    void screenLockChanged(bool locked);
    // The lock is watched for while a press is held.
    void followPresses();
    // The set with the right-hand bits as their generic ones.
    static ModifierKey sideless(ModifierKey modifiers);

    Options m_options;
    QList<ShortcutPtr> m_registeredShortcuts;
    std::optional<InputMonitor::MonitorId> m_eventMonitor;
    std::optional<InputMonitor::MonitorId> m_pressObserver;
    ModifierKey m_currentModifiers;
    std::optional<KeyboardReport> m_lastKeyboardEvent;
    QSet<const Shortcut*> m_pressed;   // modifier-only shortcuts whose press ran and release did not
    QSet<const Shortcut*> m_cancelled; // pressed ones that were interrupted, until their keys are up
    QSet<const Shortcut*> m_pressedSinceKeysUp; // whose press ran since the keys were last all up
};
