#pragma once

#include "shortcut/ShortcutManager.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class MouseMiddleTriggerManager;

// The registry of the seven hold-to-talk key types (HotkeyType), by the numbers the callers keep:
//   0 Fn+Shift ("fn_shift")   1 Control+Shift ("ctrl_shift")   2 Fn ("fn")
//   3 left Option/Alt ("left_option")   4 right Command/Super ("right_command")
//   5 left Control ("left_control")     6 right Control ("right_control")
// Registering builds the type's modifier-only shortcut, which goes live at once; nothing is
// de-duplicated. unregisterAll() withdraws every shortcut made here and stops the middle-mouse
// trigger; shortcuts registered with the manager otherwise stay.
//
// Fn reaches us only through a readable keyboard device that reports it; where none is, types 0
// and 2 cannot fire: isKeyTypeAvailable() says so, unavailableReason() says why, and
// registering them logs it. When keyboards come or go and that changes, the availability handler
// runs.
//
// Threads: main thread; the handlers run there.
class Shortcut {
public:
    struct Options {
        ShortcutManager* manager = nullptr;         // not owned
        MouseMiddleTriggerManager* mouse = nullptr; // not owned
        InputMonitor* monitor = nullptr;            // not owned; whether Fn can be read
        std::function<void(const QString& line)> print;   // standard output
        std::function<void(const QString& line)> warning; // the log
    };

    // On the shared managers and monitor; created on first use.
    static Shortcut& shared();
    // Puts the registry in place of the shared one, for the test's readers; returns the previous
    // one (none: the standard one is made on the next use).
    static Shortcut* replaceSharedForTesting(Shortcut* registry);

    explicit Shortcut(Options options);
    ~Shortcut();
    Shortcut(const Shortcut&) = delete;
    Shortcut& operator=(const Shortcut&) = delete;

    // ("register" is C++'s.) A type outside 0–6 does nothing. A missing press or release handler
    // prints the type's line ("Fn+Shift 按下", "Fn+Shift 抬起", …) instead. onCancel runs in place
    // of the release when the press is interrupted (ShortcutManager).
    void registerKeyType(int keyType, std::function<void()> onKeyDown, std::function<void()> onKeyUp,
                         ShortcutManager::CancelHandler onCancel = {});
    void unregisterAll();
    // Whether the key type can fire on this machine, now.
    bool isKeyTypeAvailable(int keyType) const;
    // Why a type of the table cannot fire here, in the user's words; none when it can.
    std::optional<QString> unavailableReason(int keyType) const;

    // The one handler (the coordinator's) of a change of what can fire here.
    void setAvailabilityHandler(std::function<void()> handler) { m_availabilityHandler = std::move(handler); }

    QList<ShortcutManager::ShortcutPtr> shortcuts() const { return m_shortcuts; }

private:
    void devicesChanged();

    Options m_options;
    QList<ShortcutManager::ShortcutPtr> m_shortcuts;
    InputMonitor::MonitorId m_deviceObserver = 0;
    bool m_functionKeyAvailable = false;     // as it was last seen
    std::function<void()> m_availabilityHandler;
};
