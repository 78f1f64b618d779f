#pragma once

#include "base/Error.h"
#include "base/Result.h"

#include <QByteArray>
#include <QIODevice>
#include <QNetworkRequest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NetworkTask;

// The one network thread. It owns the QNetworkAccessManager; every transfer runs there and its
// completion is called there, exactly once: with the reply, or with a URLError (time-out,
// cancellation, or another transport failure). An HTTP status that is not 2xx is a reply, not an
// error. The time-out is an inactivity time-out: the longest wait for any data in either direction.
// A refused certificate that the user can mend fails as URLError::ServerCertificateHasUnknownRoot
// (no trusted authorities) or ServerCertificateHasBadDate (the clock), with CertificateTrouble's text.
// Every request is sent once: when the connection closes or resets before the reply, the transfer
// fails at once with URLError::NetworkConnectionLost, and nothing sends it again.
// A request with SameOriginRedirectPolicy follows up to 10 redirects within its origin, as Qt
// would: 307 and 308 keep the method and body, 303 (and 301 or 302 after a POST) become a GET
// without a body; a redirect elsewhere fails. Other policies are left to Qt.
//
// start() and NetworkTask::cancel() may be called from any thread.
class NetworkSession {
public:
    struct Reply {
        std::optional<int> statusCode; // absent when no HTTP response arrived
        QByteArray body;
    };
    using Completion = std::function<void(std::optional<Reply> reply, std::optional<Error> error)>;
    // Makes a request's body on the network thread, each time the body is sent (a redirect that
    // keeps it sends it again). The body is read there from the device's start up to the size it
    // has when made, so a large one never sits in memory whole; a device that then gives fewer
    // bytes fails the transfer. An error fails the transfer with it.
    using BodyDevice = std::function<Result<std::unique_ptr<QIODevice>>()>;

    // Created on first use; lives as long as the process.
    static NetworkSession& shared();

    NetworkSession();
    // systemTrustStoreSize: how many authorities a request trusts that names none of its own;
    // asked on the network thread when a certificate is refused.
    explicit NetworkSession(std::function<qsizetype()> systemTrustStoreSize);
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // body absent: the request carries none ("Content-Length: 0").
    std::shared_ptr<NetworkTask> start(const QNetworkRequest& request, const QByteArray& method,
                                       std::optional<QByteArray> body, std::chrono::milliseconds timeout,
                                       Completion completion);
    std::shared_ptr<NetworkTask> start(const QNetworkRequest& request, const QByteArray& method, BodyDevice body,
                                       std::chrono::milliseconds timeout, Completion completion);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A started transfer. Cancelling ends it with URLError::Cancelled unless it has ended already.
class NetworkTask {
public:
    virtual ~NetworkTask() = default;
    virtual void cancel() = 0;
};
