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
class ScreenLock;

// The one shortcut manager: it sees every key press, key release and modifier change, in other
// applications and in ours alike, drops the events of a keyboard other than the chosen one, and
// runs the handlers of the registered shortcuts in registration order. The hot keys are
// modifier-only shortcuts, matched on flags-changed events.
//
// Any key that is no modifier (one without a virtual code too: Print, Pause, Menu, the media keys)
// or any mouse button (a click, a step of the wheel) going down while a modifier-only shortcut is
// pressed (its press ran, its release did not) makes that press a shortcut of the focused
// application (Control+A, Control+click): its cancel handler runs in place of its release, and it
// fires nothing more until every key of it, on either side, is up again. Such a press counts from
// every keyboard and mouse, whichever keyboard the filter accepts.
//
// While the screen is locked nothing is matched (the monitor still follows the modifiers); a
// combination held when the lock starts is released then. No key is printed, logged or kept.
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
        ScreenLock* screenLock = nullptr;            // not owned; none: never locked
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
    void cancelPresses();
    void handleFlagsChanged(const InputMonitor::KeyEvent& event);
    void applyModifiers(ModifierKey newModifiers, bool allowPress);
    void screenLockChanged(bool locked);
    // The set with the right-hand bits as their generic ones.
    static ModifierKey sideless(ModifierKey modifiers);

    Options m_options;
    QList<ShortcutPtr> m_registeredShortcuts;
    std::optional<InputMonitor::MonitorId> m_eventMonitor;
    std::optional<InputMonitor::MonitorId> m_pressObserver;
    ModifierKey m_currentModifiers;
    std::optional<KeyboardReport> m_lastKeyboardEvent;
    QSet<const Shortcut*> m_pressed;   // modifier-only shortcuts whose press ran and release did not
    QSet<const Shortcut*> m_cancelled; // pressed ones that another key joined, until their keys are up
};
