/*
 * Turns Qt's reachability and transport medium into a NetworkPath and delivers it to one handler.
 * start() stores the handler, subscribes to both change signals and then reports the current
 * state; each report takes its snapshot on the calling thread and passes it to the serial queue,
 * where the handler runs. The handler and its mutex are shared with the queued blocks, so once
 * cancel() has emptied the handler under the lock, blocks still waiting do nothing.
 */
#include "QtNetworkPathSource.h"

#include "base/SerialQueue.h"

#include <QNetworkInformation>

namespace {

NetworkPath currentPath()
{
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (!information)
        return {.status = NetworkPath::Status::Satisfied}; // nothing tells us otherwise
    return QtNetworkPathSource::pathFor(information->reachability(), information->transportMedium());
}

} // namespace

NetworkPath QtNetworkPathSource::pathFor(QNetworkInformation::Reachability reachability,
                                         QNetworkInformation::TransportMedium medium)
{
    NetworkPath path;
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Unknown:
        path.status = NetworkPath::Status::Satisfied;
        break;
    case QNetworkInformation::Reachability::Disconnected:
    // Reaching only the local network or site does not count: Site over WiFi gives Unsatisfied and
    // returns before the medium is looked at.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        path.status = NetworkPath::Status::Unsatisfied;
        break;
    }
    if (path.status != NetworkPath::Status::Satisfied)
        return path;
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        path.availableInterfaces = {NetworkPath::InterfaceType::WiredEthernet};
        break;
    case QNetworkInformation::TransportMedium::WiFi:
        path.availableInterfaces = {NetworkPath::InterfaceType::Wifi};
        break;
    case QNetworkInformation::TransportMedium::Cellular:
        path.availableInterfaces = {NetworkPath::InterfaceType::Cellular};
        break;
    case QNetworkInformation::TransportMedium::Bluetooth:
        path.availableInterfaces = {NetworkPath::InterfaceType::Other};
        break;
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return path;
}

std::unique_ptr<NetworkPathSource> NetworkPathSource::createSystem(const QString& label)
{
    return std::make_unique<QtNetworkPathSource>(label);
}

QtNetworkPathSource::QtNetworkPathSource(const QString& label)
    : m_queue(std::make_unique<SerialQueue>(label))
{
}

QtNetworkPathSource::~QtNetworkPathSource()
{
    cancel();
}

void QtNetworkPathSource::start(Handler handler)
{
    {
        std::lock_guard lock(*m_mutex);
        *m_handler = std::move(handler);
    }
    // When no backend loads there are no signals to follow, and the report below is the only one.
    if (QNetworkInformation::loadDefaultBackend()) {
        QNetworkInformation* information = QNetworkInformation::instance();
        m_connections.append(QObject::connect(information, &QNetworkInformation::reachabilityChanged,
                                              information, [this] { report(); }));
        m_connections.append(QObject::connect(information, &QNetworkInformation::transportMediumChanged,
                                              information, [this] { report(); }));
    }
    report();
}

void QtNetworkPathSource::cancel()
{
    // The lambdas capture this but have the QNetworkInformation as their context, so the
    // connections would outlive this object if they were not cut here.
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    // Waits for a handler that is running, so none runs once cancel() has returned. The mutex is
    // not recursive: a handler must not call start() or cancel() on its own source.
    std::lock_guard lock(*m_mutex);
    *m_handler = nullptr;
}

void QtNetworkPathSource::report()
{
    // The block holds the mutex and the handler instead of this, so it may run after the source is
    // gone.
    m_queue->async([path = currentPath(), mutex = m_mutex, handler = m_handler] {
        std::lock_guard lock(*mutex);
        if (*handler)
            (*handler)(path);
    });
}
