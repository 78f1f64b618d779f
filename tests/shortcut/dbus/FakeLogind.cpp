#include "FakeLogind.h"

#include <QDBusMessage>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
// A connection of its own, apart from QDBusConnection::systemBus(). The name is fixed, so one
// instance must be gone before the next is made.
const QString kConnectionName = QStringLiteral("vorlin-fake-logind");

} // namespace

FakeLogind::FakeLogind(bool locked)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SystemBus, kConnectionName))
{
    m_session.setLockedHint(locked);
    // The hint is set before the objects are exported, so the first reader already gets the right
    // value. The chain stops at the first step that fails.
    m_registered = m_bus.isConnected() && m_bus.registerService(kService)
        && m_bus.registerObject(kManagerPath, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerObject(QString::fromLatin1(SessionPath), &m_session, QDBusConnection::ExportAllProperties);
}

FakeLogind::~FakeLogind()
{
    m_bus.unregisterObject(QString::fromLatin1(SessionPath));
    m_bus.unregisterObject(kManagerPath);
    m_bus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void FakeLogind::setLocked(bool locked)
{
    m_session.setLockedHint(locked);
    // Qt does not send PropertiesChanged for exported properties, so it is built here, after the
    // stored value has changed.
    QDBusMessage changed = QDBusMessage::createSignal(QString::fromLatin1(SessionPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    // The signal's arguments are the interface, the changed values and the invalidated names, here
    // none.
    changed << QStringLiteral("org.freedesktop.login1.Session")
            << QVariantMap{{QStringLiteral("LockedHint"), locked}} << QStringList();
    m_bus.send(changed);
}
