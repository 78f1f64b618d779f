#pragma once

#include <QDBusConnection>
#include <QObject>

// org.freedesktop.ScreenSaver on the test session bus, on a connection of its own (so calls to it
// cross the bus like anyone's): GetActive() and ActiveChanged(bool), switched by setActive().
// One at a time: it owns the service name.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    FakeScreenSaver();
    ~FakeScreenSaver() override;

    // Whether the service and its object could be registered.
    bool isRegistered() const { return m_registered; }
    void setActive(bool active);

public Q_SLOTS:
    bool GetActive() const { return m_active; }

Q_SIGNALS:
    void ActiveChanged(bool active);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    bool m_active = false;
};
