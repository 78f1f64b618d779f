#pragma once

#include "base/Dispatch.h"
#include "base/WorkItem.h"
#include "platform/system/NetworkPath.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FailedUploadRetrying;

// Follows the machine's connectivity for the life of the process. Starts connected; each loss
// posts "networkDisconnected" and cancels a pending retry, each return posts "networkReconnected"
// and, 2 seconds later, asks the long-recording manager to retry its failed uploads. Paths arrive
// on the source's queue and are applied on the main thread, where every signal, notification
// and timer runs. Its traces go to standard output only.
class NetworkMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    using Scheduler = MainScheduler;

    struct Options {
        std::unique_ptr<NetworkPathSource> source;
        // Runs a block on the main thread after the delay unless the returned item is cancelled.
        Scheduler scheduleOnMain;
        std::function<void(const QString& line)> print;     // standard output
        std::function<FailedUploadRetrying*()> retryTarget; // asked when the retry fires
    };

    // Created, and started, on first use (on the main thread), with standardOptions().
    static NetworkMonitor& shared();
    // The system's connectivity, the main queue's timers, standard output and the registered
    // long-recording manager.
    static Options standardOptions();

    explicit NetworkMonitor(Options options);
    ~NetworkMonitor() override;

    bool isConnected() const { return m_isConnected; }
    std::optional<NetworkPath::InterfaceType> connectionType() const { return m_connectionType; }

    static constexpr std::chrono::milliseconds kRetryDelay{2000};

Q_SIGNALS:
    // Emitted on every path update, changed or not.
    void isConnectedChanged();
    void connectionTypeChanged();

private:
    void apply(const NetworkPath& path);
    void handleReconnection();
    void invalidateRetryTimer();

    Options m_options;
    bool m_isConnected = true;
    std::optional<NetworkPath::InterfaceType> m_connectionType;
    WorkItemPtr m_retryTimer;
};
