#pragma once

#include <QList>

#include <functional>
#include <memory>

// What the machine's connectivity looks like at one moment.
struct NetworkPath {
    enum class Status { Invalid = 0, Satisfied, Unsatisfied, RequiresConnection };
    enum class InterfaceType { Invalid = 0, Wifi, Cellular, WiredEthernet, Loopback, Other };

    Status status = Status::Invalid;
    QList<InterfaceType> availableInterfaces; // the one in use first; empty when unknown or none

    bool operator==(const NetworkPath&) const = default;
};

// Reports connectivity changes. start() delivers the current path soon, then every change, each
// on the source's own serial queue. cancel() stops delivery; after it returns no handler call
// begins. Both are called on the thread that owns the source.
class NetworkPathSource {
public:
    using Handler = std::function<void(const NetworkPath& path)>;

    virtual ~NetworkPathSource() = default;
    virtual void start(Handler handler) = 0;
    virtual void cancel() = 0;

    // The system's source on QNetworkInformation, reporting on the serial queue named label.
    // Without a usable backend it reports one satisfied path and nothing after it.
    static std::unique_ptr<NetworkPathSource> createSystem(const QString& label);
};
