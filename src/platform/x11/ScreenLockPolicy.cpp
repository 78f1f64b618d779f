/*
 * Joins two sources into one answer: the desktop's lock signal, passed on as it comes, and a grab
 * check that has to be polled. The timer runs only while a watcher is set and a grab checker
 * exists. What it last saw stays in m_grabLocked, which also holds back the desktop's signal while
 * a grab is already reported.
 */
#include "ScreenLockPolicy.h"

#include "platform/system/ScreenLock.h"

ScreenLockPolicy& ScreenLockPolicy::shared()
{
    static GrabLockerCheck* grabLockers = new GrabLockerCheck; // kept for the process's life
    static ScreenLockPolicy* instance = new ScreenLockPolicy({.screenLock = &ScreenLock::shared(), .grabLockers = grabLockers});
    return *instance;
}

ScreenLockPolicy::ScreenLockPolicy(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    m_poll.setInterval(PollInterval);
    connect(&m_poll, &QTimer::timeout, this, &ScreenLockPolicy::poll);
    if (m_options.screenLock)
        connect(m_options.screenLock, &ScreenLock::lockedChanged, this, &ScreenLockPolicy::desktopLockChanged);
}

GrabLockerCheck::Keyboard ScreenLockPolicy::keyboard()
{
    if (isAnnouncedLocked())
        return GrabLockerCheck::Keyboard::Locked;
    return m_options.grabLockers ? m_options.grabLockers->keyboard() : GrabLockerCheck::Keyboard::Free;
}

bool ScreenLockPolicy::isAnnouncedLocked() const
{
    return m_options.screenLock && m_options.screenLock->isLocked();
}

void ScreenLockPolicy::setWatching(const void* watcher, bool watching)
{
    if (watching)
        m_watchers.insert(watcher);
    else
        m_watchers.remove(watcher);
    // The two sides are equal when the timer already matches the set, so a second watcher or a
    // repeated removal neither restarts the interval nor clears m_grabLocked.
    if (!m_options.grabLockers || m_watchers.isEmpty() == !m_poll.isActive())
        return;
    if (m_watchers.isEmpty()) {
        m_poll.stop();
        m_grabLocked = false;
    } else {
        m_poll.start();
    }
}

void ScreenLockPolicy::poll()
{
    if (isAnnouncedLocked())
        return; // the desktop's own signal tells
    const bool locked = m_options.grabLockers->keyboard() == GrabLockerCheck::Keyboard::Locked;
    // The exchange stores the new state and compares the old, so a lock held over many polls is
    // told once.
    if (locked != std::exchange(m_grabLocked, locked))
        Q_EMIT lockedChanged(locked);
}

void ScreenLockPolicy::desktopLockChanged(bool locked)
{
    if (!m_grabLocked)
        Q_EMIT lockedChanged(locked);
}
