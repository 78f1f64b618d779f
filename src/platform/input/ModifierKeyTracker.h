#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

// The modifier keys held down, from the presses and releases of each input device, and the
// modifier flags of a key event that follow from them. Each transition of a modifier key is one
// change (a flags-changed event): the key's virtual code and the flags after it. A key held on
// two devices goes up when the last of them releases it. Pure state; one thread.
class ModifierKeyTracker {
public:
    struct Change {
        quint32 virtualCode = 0;
        quint32 flags = 0;
        bool operator==(const Change&) const = default;
    };

    // Source 0 stands for "held before we watched" (the state read at start or after a re-read):
    // any device's release lifts it.
    static constexpr int UnknownSource = 0;

    // key: an X keycode (or the evdev reader's own key number); virtualCode: its modifier role.
    std::optional<Change> press(int key, quint32 virtualCode, int source);
    std::optional<Change> release(int key, int source);
    // Every key held only by that device (unplugged or disabled) goes up.
    QList<Change> releaseSource(int source);
    // Keys that the server no longer reports as down go up (a release we never saw).
    QList<Change> releaseUnless(const std::function<bool(int key)>& isStillDown);
    // A change only when the Caps Lock state changes.
    std::optional<Change> setCapsLock(bool engaged);

    quint32 flags() const;
    bool holds(int key) const { return m_held.contains(key); }
    QList<int> heldKeys() const { return m_held.keys(); }

private:
    struct Held {
        quint32 virtualCode = 0;
        QSet<int> sources;
    };

    Change lift(int key);

    QHash<int, Held> m_held;
    bool m_capsLock = false;
};
