/*
 * Turns per-device presses and releases of modifier keys into single transitions, each carrying
 * the flags that hold after it. m_held maps a key to the set of sources holding it: press() adds a
 * source, the release methods take sources or whole keys away, and lift() ends a key. Caps Lock is
 * kept apart as a lock state.
 */
#include "ModifierKeyTracker.h"

#include "platform/input/InputMonitor.h"
#include "platform/input/VirtualKeyTable.h"

std::optional<ModifierKeyTracker::Change> ModifierKeyTracker::press(int key, quint32 virtualCode, int source)
{
    auto found = m_held.find(key);
    if (found != m_held.end()) {
        found->sources.insert(source);
        return std::nullopt;
    }
    m_held.insert(key, Held{.virtualCode = virtualCode, .sources = {source}});
    return Change{.virtualCode = virtualCode, .flags = flags()};
}

std::optional<ModifierKeyTracker::Change> ModifierKeyTracker::release(int key, int source)
{
    auto found = m_held.find(key);
    if (found == m_held.end())
        return std::nullopt;
    found->sources.remove(source);
    // With sources {0, 3}, a release from 5 drops 0 but 3 still holds the key; with {0} alone it
    // lifts the key.
    found->sources.remove(UnknownSource);
    if (!found->sources.isEmpty())
        return std::nullopt;
    return lift(key);
}

QList<ModifierKeyTracker::Change> ModifierKeyTracker::releaseSource(int source)
{
    QList<Change> changes;
    // heldKeys() returns a separate list, so lift() can remove entries from m_held during the
    // loop.
    for (int key : heldKeys()) {
        Held& held = m_held[key];
        if (held.sources.remove(source) && held.sources.isEmpty())
            changes.append(lift(key));
    }
    return changes;
}

QList<ModifierKeyTracker::Change> ModifierKeyTracker::releaseUnless(const std::function<bool(int key)>& isStillDown)
{
    QList<Change> changes;
    for (int key : heldKeys()) {
        if (!isStillDown(key))
            changes.append(lift(key));
    }
    return changes;
}

std::optional<ModifierKeyTracker::Change> ModifierKeyTracker::setCapsLock(bool engaged)
{
    if (engaged == m_capsLock)
        return std::nullopt;
    m_capsLock = engaged;
    return Change{.virtualCode = VirtualKeyTable::CapsLock, .flags = flags()};
}

quint32 ModifierKeyTracker::flags() const
{
    quint32 result = m_capsLock ? InputMonitor::CapsLockFlag : 0;
    for (const Held& held : m_held)
        result |= VirtualKeyTable::modifierFlag(held.virtualCode);
    return result;
}

ModifierKeyTracker::Change ModifierKeyTracker::lift(int key)
{
    // Taken out before flags() runs, so the key no longer counts; if the other Shift is still
    // held, the Shift flag stays.
    const quint32 virtualCode = m_held.take(key).virtualCode;
    return Change{.virtualCode = virtualCode, .flags = flags()};
}
