#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

// logind on the test system bus (a private bus): a manager that answers every session id and
// process with one session, whose LockedHint a test switches.
class FakeLogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool lockedHint() const { return m_locked; }
    void setLockedHint(bool locked) { m_locked = locked; }

private:
    bool m_locked = false;
};

class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    static constexpr const char* SessionPath = "/org/freedesktop/login1/session/_31";

    explicit FakeLogind(bool locked);
    ~FakeLogind() override;

    bool isRegistered() const { return m_registered; }
    // Changes LockedHint and tells the bus, as logind does.
    void setLocked(bool locked);

public Q_SLOTS:
    QDBusObjectPath GetSession(const QString&) const { return QDBusObjectPath(QString::fromLatin1(SessionPath)); }
    QDBusObjectPath GetSessionByPID(uint) const { return QDBusObjectPath(QString::fromLatin1(SessionPath)); }

private:
    QDBusConnection m_bus;
    FakeLogindSession m_session;
    bool m_registered = false;
};
