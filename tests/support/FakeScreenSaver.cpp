/*
 * Exports this object's slots and signals on the session bus under the screen saver's service
 * name, and withdraws them when destroyed.
 */
#include "FakeScreenSaver.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kConnectionName = QStringLiteral("vorlin-fake-screensaver");

} // namespace

FakeScreenSaver::FakeScreenSaver()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName))
{
    m_registered = m_bus.isConnected() && m_bus.registerService(kService)
        && m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
}

FakeScreenSaver::~FakeScreenSaver()
{
    m_bus.unregisterObject(kPath);
    m_bus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void FakeScreenSaver::setActive(bool active)
{
    // Stored before the signal goes out, so a listener that answers it with GetActive() reads the
    // new state.
    m_active = active;
    Q_EMIT ActiveChanged(active);
}
