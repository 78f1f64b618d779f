#pragma once

#include "platform/x11/GrabLockerCheck.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>

class ScreenLock;

// The one answer to "is the screen locked": the desktop says so on D-Bus (ScreenLock), or a
// locker that tells nobody holds the keyboard grabbed under windows that cover the screen
// (GrabLockerCheck). The hot keys and the middle button ask it before a press fires and follow
// lockedChanged while one is held; typing and the copy chord ask keyboard() before a key goes out.
//
// A locker that tells nobody is seen only when asked: while a watcher is set (a hot key held) it
// is asked every PollInterval, and lockedChanged(true) follows its start within that time.
//
// Threads: the thread it was made on (shared() the main thread's; the typing thread makes one of
// its own over its own GrabLockerCheck); only the ScreenLock is shared, read from any thread.
// keyboard() and isLocked() wait for the X server (one answer, one more round while a grab is
// held); isAnnouncedLocked() waits for nothing.
class ScreenLockPolicy : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds PollInterval{200};

    struct Options {
        ScreenLock* screenLock = nullptr;       // not owned; none: the desktop never says
        GrabLockerCheck* grabLockers = nullptr; // not owned; none: no grab is looked for
    };

    // On the desktop's screen lock and an X connection of its own; created on first use.
    static ScreenLockPolicy& shared();

    explicit ScreenLockPolicy(Options options, QObject* parent = nullptr);

    // Who holds the keyboard now; Locked whenever the desktop says the screen is.
    GrabLockerCheck::Keyboard keyboard();
    bool isLocked() { return keyboard() == GrabLockerCheck::Keyboard::Locked; }
    // The desktop's word alone, as last heard: cheap enough for every key event.
    bool isAnnouncedLocked() const;

    // While any watcher is set, a locker that takes the keyboard is looked for.
    void setWatching(const void* watcher, bool watching);

Q_SIGNALS:
    void lockedChanged(bool locked);

private:
    void poll();
    void desktopLockChanged(bool locked);

    Options m_options;
    QSet<const void*> m_watchers;
    QTimer m_poll;
    bool m_grabLocked = false; // a locker that tells nobody was seen while watched
};
