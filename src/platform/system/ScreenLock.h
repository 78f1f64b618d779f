#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

// Whether the screen is locked: logind's LockedHint of our login session (system bus), or an
// active screen saver or locker (org.freedesktop.ScreenSaver or org.gnome.ScreenSaver on the
// session bus); locked when any of them says so, unlocked when none is there. Every source is
// asked asynchronously and then followed by its change signal, accepted only from the service's
// owner; until the first answers arrive the screen counts as unlocked.
//
// Threads: created and used on the main thread, where lockedChanged is emitted; isLocked() may
// be read from any thread.
class ScreenLock : public QObject {
    Q_OBJECT
public:
    struct Options {
        QDBusConnection systemBus{QString()};  // logind; a disconnected one: not asked
        QDBusConnection sessionBus{QString()}; // the screen savers; likewise
        QString sessionId;                     // empty: the session of processId
        quint32 processId = 0;
    };

    // On the user's buses, for $XDG_SESSION_ID or this process; created on first use.
    static ScreenLock& shared();

    explicit ScreenLock(Options options, QObject* parent = nullptr);

    bool isLocked() const { return m_locked; }

Q_SIGNALS:
    void lockedChanged(bool locked);

private Q_SLOTS:
    void logindPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                 const QStringList& invalidated);
    void freedesktopActiveChanged(bool active);
    void gnomeActiveChanged(bool active);

private:
    enum Source { Logind, FreedesktopScreenSaver, GnomeScreenSaver, SourceCount };
    struct ScreenSaverAddress {
        QString service; // also the interface
        QString path;
    };
    static ScreenSaverAddress address(Source source);

    void watchLogind();
    void readLockedHint();
    void watchScreenSaver(Source source, const char* slot);
    void queryActive(Source source);
    void set(Source source, bool locked);

    Options m_options;
    QString m_sessionPath;
    bool m_sources[SourceCount] = {};
    std::atomic<bool> m_locked = false;
};
