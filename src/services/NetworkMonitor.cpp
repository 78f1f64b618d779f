/*
 * Turns a stream of network paths into connection state, signals, notifications and one delayed
 * retry. The source's callback hops to the main thread, where apply() compares the new status with
 * the stored one; only a change of status reaches the notifications and the timer.
 */
#include "NetworkMonitor.h"

#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "services/FailedUploadRetrying.h"
#include "util/Console.h"

#include <QPointer>

NetworkMonitor::Options NetworkMonitor::standardOptions()
{
    return {
        .source = NetworkPathSource::createSystem(QStringLiteral("NetworkMonitor")),
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .print = &Console::printLine,
        .retryTarget = [] { return FailedUploadRetrying::shared(); },
    };
}

NetworkMonitor& NetworkMonitor::shared()
{
    static NetworkMonitor* instance = new NetworkMonitor(standardOptions()); // kept for the life of the process
    return *instance;
}

NetworkMonitor::NetworkMonitor(Options options)
    : m_options(std::move(options))
{
    // The guard is tested inside the main-thread block, so an update still queued when the monitor
    // is destroyed is dropped.
    QPointer<NetworkMonitor> self(this);
    m_options.source->start([self](const NetworkPath& path) {
        Dispatch::mainAsync([self, path] {
            if (self)
                self->apply(path);
        });
    });
}

NetworkMonitor::~NetworkMonitor()
{
    m_options.source->cancel();
    // The retry action does not depend on the monitor, so without this it could still fire after
    // the destruction.
    invalidateRetryTimer();
}

void NetworkMonitor::apply(const NetworkPath& path)
{
    // Read before the member is overwritten, as the tests below need the old value. It starts
    // true, so a first satisfied path posts nothing and a first unsatisfied one counts as a loss.
    const bool wasConnected = m_isConnected;
    const bool satisfied = path.status == NetworkPath::Status::Satisfied;
    m_isConnected = satisfied;
    Q_EMIT isConnectedChanged();
    m_connectionType = path.availableInterfaces.isEmpty() ? std::nullopt
                                                          : std::optional(path.availableInterfaces.first());
    Q_EMIT connectionTypeChanged();

    if (wasConnected && !satisfied) {
        m_options.print(QStringLiteral("[NetworkMonitor] 网络已断开"));
        NotificationCenter::defaultCenter().post(QStringLiteral("networkDisconnected"));
        // A return at 0 s, a loss at 1 s and a return at 1.5 s give a single retry at 3.5 s,
        // because the loss cancels the one due at 2 s.
        invalidateRetryTimer();
    } else if (!wasConnected && satisfied) {
        handleReconnection();
    }
}

void NetworkMonitor::handleReconnection()
{
    m_options.print(QStringLiteral("[NetworkMonitor] 网络已恢复连接"));
    NotificationCenter::defaultCenter().post(QStringLiteral("networkReconnected"));
    invalidateRetryTimer();
    // The action holds no reference to the monitor.
    m_retryTimer = m_options.scheduleOnMain(kRetryDelay, [print = m_options.print, target = m_options.retryTarget] {
        print(QStringLiteral("[NetworkMonitor] 触发自动重试上传"));
        // Looked up only when the timer fires; on null the trace above is printed but nothing is
        // retried.
        if (FailedUploadRetrying* manager = target())
            manager->retryFailedUploads();
    });
}

void NetworkMonitor::invalidateRetryTimer()
{
    if (m_retryTimer)
        m_retryTimer->cancel();
    m_retryTimer.reset();
}
