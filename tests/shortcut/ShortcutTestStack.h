/*
 * Builds the whole hot-key chain on an input monitor supplied by the test, so events fed to that
 * monitor run through the real classes and come out as strings. Keyboard devices feed the HID
 * monitor, the keyboard manager uses both, and the shortcut manager and mouse manager sit under
 * one registry. Callbacks append to three shared lists, which tests compare whole or drain with
 * takeCalls(). The process-wide default settings are swapped for a store of the stack's own while
 * it lives and put back afterwards.
 */
#pragma once

#include "platform/input/KeyboardDevices.h"
#include "shortcut/HIDEventMonitor.h"
#include "shortcut/KeyboardManager.h"
#include "shortcut/MouseMiddleTriggerManager.h"
#include "shortcut/Shortcut.h"
#include "shortcut/ShortcutManager.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

#include <QStringList>
#include <QUuid>

struct ShortcutTestOptions {
    // Handed as a raw pointer to both the shortcut manager and the mouse manager; the stack does
    // not own it, so it has to outlive the stack.
    ScreenLockPolicy* lockPolicy = nullptr;
    QString sysfsRoot; // empty: none
    // When unset, the setting is not written at all; an empty string is written like any other
    // value.
    std::optional<QString> selectedKeyboard;
};

// The hot-key classes wired as the application wires them, on the given monitor, screen lock and
// sysfs tree, with a settings store of their own. Printed lines and handler calls are kept.
struct ShortcutTestStack {
    // Swaps the default settings store on construction and restores the earlier one on
    // destruction. Two of these alive together must end in reverse order, or the wrong store is
    // left as the default.
    struct ScopedSettings {
        explicit ScopedSettings(const std::optional<QString>& selectedKeyboard)
            : previous(SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(SettingsStore::Options{
                  .filePath = TestEnvironment::home() + QStringLiteral("/shortcut-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json")})))
        {
            // The swap has already happened in the member initializer, so this write lands in the
            // new store and not in the one being kept aside. The UUID in the file name keeps
            // stacks from reading each other's settings.
            if (selectedKeyboard)
                SettingsManager::defaults().setString(QString::fromLatin1(KeyboardManager::SelectedDeviceKey),
                                                      *selectedKeyboard);
        }
        ~ScopedSettings() { SettingsManager::replaceDefaultsForTesting(previous); }
        std::shared_ptr<SettingsStore> previous;
    };

    using Options = ShortcutTestOptions;

    // The callbacks capture this, so the stack must stay at the address where it was built. An
    // empty sysfsRoot is replaced by a path under the test home, so the devices are not given an
    // empty root.
    explicit ShortcutTestStack(InputMonitor& monitor, Options options = {})
        : settings(options.selectedKeyboard)
        , devices({.monitor = &monitor,
                   .sysfsRoot = options.sysfsRoot.isEmpty() ? TestEnvironment::home() + QStringLiteral("/no-sysfs")
                                                            : options.sysfsRoot})
        , hid(devices, [this](const QString& line) { printed.append(line); })
        , keyboards(hid, devices)
        , manager({.monitor = &monitor,
                   .hidEventMonitor = &hid,
                   .keyboardManager = [this]() -> KeyboardManager& { return keyboards; },
                   .lockPolicy = options.lockPolicy,
                   .print = [this](const QString& line) { printed.append(line); },
                   .warning = [this](const QString& line) { warnings.append(line); }})
        , mouse({.monitor = &monitor, .lockPolicy = options.lockPolicy})
        , registry({.manager = &manager,
                    .mouse = &mouse,
                    .monitor = &monitor,
                    .print = [this](const QString& line) { printed.append(line); },
                    .warning = [this](const QString& line) { warnings.append(line); }})
    {
    }

    // A handler that notes "<what>" in calls.
    std::function<void()> note(const QString& what)
    {
        // The text is captured by value because the handler runs long after the caller's temporary
        // string is gone.
        return [this, what] { calls.append(what); };
    }
    // Registers the key type with handlers that note "<type> down", "<type> up" and, by what
    // interrupted the press, "<type> cancel" (a key), "<type> join" (a modifier) or "<type> lock".
    void registerNoted(int keyType)
    {
        registry.registerKeyType(keyType, note(QStringLiteral("%1 down").arg(keyType)),
                                 note(QStringLiteral("%1 up").arg(keyType)),
                                 [this, keyType](ShortcutManager::Interruption by) {
                                     // Whatever is neither Key nor Modifier is noted as "lock", so
                                     // a further kind of interruption would show up under that
                                     // name too.
                                     const char* what = by == ShortcutManager::Interruption::Key        ? "cancel"
                                                        : by == ShortcutManager::Interruption::Modifier ? "join"
                                                                                                        : "lock";
                                     calls.append(QStringLiteral("%1 %2").arg(keyType).arg(QLatin1String(what)));
                                 });
    }
    // The middle button's handlers note "middle down", "middle up" and "middle lock".
    void noteMiddleButton()
    {
        mouse.setMouseDownHandler(note(QStringLiteral("middle down")));
        mouse.setMouseUpHandler(note(QStringLiteral("middle up")));
        mouse.setMouseCancelHandler(note(QStringLiteral("middle lock")));
    }
    // Returns the notes and leaves the list empty, so each check sees just what came after the
    // previous one.
    QStringList takeCalls() { return std::exchange(calls, {}); }

    // Members are built in this order and destroyed in reverse. The lists come first so that they
    // outlive the objects whose callbacks append to them, and settings precedes the hot-key
    // classes so that the selected keyboard is stored before they are built.
    QStringList printed;
    QStringList warnings;
    QStringList calls;
    ScopedSettings settings;
    KeyboardDevices devices;
    HIDEventMonitor hid;
    KeyboardManager keyboards;
    ShortcutManager manager;
    MouseMiddleTriggerManager mouse;
    Shortcut registry;
};
