#pragma once

#include "platform/system/NetworkPath.h"

#include <QMetaObject>
#include <QNetworkInformation>

#include <memory>
#include <mutex>

class SerialQueue;

// NetworkPathSource on QNetworkInformation. Create, start and cancel on the main thread (where
// QNetworkInformation lives); handlers run on the serial queue.
class QtNetworkPathSource : public NetworkPathSource {
public:
    explicit QtNetworkPathSource(const QString& label);
    ~QtNetworkPathSource() override;

    void start(Handler handler) override;
    void cancel() override;

    // The path that a reachability and a transport medium stand for: unknown reachability counts
    // as reachable; only a reachable path names its interface.
    static NetworkPath pathFor(QNetworkInformation::Reachability reachability,
                               QNetworkInformation::TransportMedium medium);

private:
    void report();

    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<std::mutex> m_mutex = std::make_shared<std::mutex>(); // guards *m_handler
    std::shared_ptr<Handler> m_handler = std::make_shared<Handler>();
    QList<QMetaObject::Connection> m_connections;
};
