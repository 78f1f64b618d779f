#include "NetworkSession.h"

#include "api/URLError.h"
#include "util/CertificateTrouble.h"
#include "util/Logger.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    // The errors Qt derives from an HTTP status come with a complete response: the status says it
    // all. Qt reports 400 and 418 as an invalid operation and 407 as a proxy authentication error.
    return (error > QNetworkReply::ProxyTimeoutError && error < QNetworkReply::ProtocolUnknownError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || error == QNetworkReply::ProxyAuthenticationRequiredError;
}

// What the user reads: which server, and what to try. Qt's own wording stays for what has no
// text of ours.
Error transportError(QNetworkReply::NetworkError error, const QString& qtText, const QString& host,
                     CertificateTrouble::Kind trouble)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return URLError::make(URLError::CannotConnectToHost,
                              QStringLiteral("未能连接到服务器 %1，请检查网络连接，或稍后重试。").arg(host));
    case QNetworkReply::HostNotFoundError:
        return URLError::make(URLError::CannotFindHost,
                              QStringLiteral("未能找到服务器 %1，请检查网络连接和 DNS 设置。").arg(host));
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError: // the connection ended without a reply (SingleSendBody)
        return URLError::make(URLError::NetworkConnectionLost, QStringLiteral("网络连接已中断。"));
    case QNetworkReply::TimeoutError:
        return URLError::make(URLError::TimedOut, QStringLiteral("请求超时。"));
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return URLError::make(URLError::NotConnectedToInternet, QStringLiteral("似乎已断开与互联网的连接，请检查网络连接。"));
    case QNetworkReply::SslHandshakeFailedError:
        switch (trouble) {
        case CertificateTrouble::Kind::NoTrustStore:
            return URLError::make(URLError::ServerCertificateHasUnknownRoot, CertificateTrouble::text(trouble));
        case CertificateTrouble::Kind::ClockOutsideValidity:
            return URLError::make(URLError::ServerCertificateHasBadDate, CertificateTrouble::text(trouble));
        case CertificateTrouble::Kind::None:
            break;
        }
        return URLError::make(URLError::SecureConnectionFailed,
                              QStringLiteral("无法与服务器 %1 建立安全连接（SSL 错误），请稍后重试。").arg(host));
    default:
        return URLError::make(URLError::Unknown, QStringLiteral("与服务器 %1 通信失败（%2），请稍后重试。").arg(host, qtText));
    }
}

// The body of one request, readable for one sending only. When a connection closes or resets
// before a reply, Qt's HTTP layer sends the request again on its own (it takes the server for one
// that dropped an idle connection), after rewinding the body; a body that refuses to rewind makes
// the request fail instead (ContentReSendError). Every request gets one, an empty body included,
// so that no request is ever sent twice. Redirects are followed by the transfer with a new body:
// Qt rewinds for them before anything tells that the server answered.
class SingleSendBody final : public QIODevice {
public:
    // The source's bytes from its start up to its size now.
    explicit SingleSendBody(std::unique_ptr<QIODevice> source) : m_source(std::move(source)), m_size(m_source->size())
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // Qt reads the body on its own thread through the reply's; all of this runs on the latter.
    void watch(QNetworkReply* reply)
    {
        connect(reply, &QNetworkReply::requestSent, this, [this] { m_sent = true; });
    }

    bool isSequential() const override { return true; }
    qint64 size() const override { return m_size; }
    qint64 bytesAvailable() const override { return m_size - m_position; }
    bool atEnd() const override { return m_position >= m_size; }
    bool reset() override
    {
        if (m_sent || !m_source->seek(0))
            return false;
        m_position = 0;
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 wanted = std::min(maxSize, m_size - m_position);
        if (wanted <= 0)
            return 0;
        // A source that ends early (a file cut short on disk) fails the upload: the length is sent.
        const qint64 count = m_source->read(data, wanted);
        if (count <= 0)
            return -1;
        m_position += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_source;
    qint64 m_size;
    qint64 m_position = 0;
    bool m_sent = false;
};

NetworkSession::BodyDevice bytesBody(QByteArray bytes)
{
    return [bytes = std::move(bytes)]() -> Result<std::unique_ptr<QIODevice>> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        return std::unique_ptr<QIODevice>(std::move(buffer));
    };
}

constexpr int kMaxRedirects = 10;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int defaultPort(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

bool isSameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace

struct NetworkSession::Private {
    std::function<qsizetype()> systemTrustStoreSize;
    QThread thread;
    QObject* context = nullptr;          // lives on thread
    QNetworkAccessManager* manager = nullptr; // lives on thread, created there
};

namespace {

// One transfer. Everything but cancel() runs on the network thread.
class Transfer final : public NetworkTask, public std::enable_shared_from_this<Transfer> {
public:
    Transfer(QObject* context, std::function<qsizetype()> systemTrustStoreSize, NetworkSession::Completion completion)
        : m_context(context), m_systemTrustStoreSize(std::move(systemTrustStoreSize)), m_completion(std::move(completion))
    {
    }

    void cancel() override
    {
        QMetaObject::invokeMethod(m_context, [self = shared_from_this()] { self->cancelHere(); },
                                  Qt::QueuedConnection);
    }

    void begin(QNetworkAccessManager* manager, QNetworkRequest request, const QByteArray& method,
               const NetworkSession::BodyDevice& body, std::chrono::milliseconds timeout)
    {
        m_manager = manager;
        // Same-origin redirects are followed in finished(); any other policy stays Qt's.
        m_followsSameOrigin = request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt()
            == QNetworkRequest::SameOriginRedirectPolicy;
        if (m_followsSameOrigin)
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        m_timer = new QTimer(m_context);
        m_timer->setSingleShot(true);
        m_timer->setInterval(timeout);
        auto self = shared_from_this();
        QObject::connect(m_timer, &QTimer::timeout, m_context, [self] { self->abortWith(URLError::TimedOut); });
        send(request, method, body);
    }

private:
    // Sends the request with a new body; a body that cannot be made ends the transfer.
    void send(QNetworkRequest request, const QByteArray& method, const NetworkSession::BodyDevice& body)
    {
        m_request = request;
        m_method = method;
        m_body = body;
        Result<std::unique_ptr<QIODevice>> device = body();
        if (!device.ok()) {
            m_reply = nullptr;
            complete(std::nullopt, device.error());
            m_timer->deleteLater();
            return;
        }
        auto* singleSend = new SingleSendBody(std::move(device).value());
        request.setHeader(QNetworkRequest::ContentLengthHeader, singleSend->size());
        m_reply = m_manager->sendCustomRequest(request, method, singleSend);
        singleSend->setParent(m_reply);
        singleSend->watch(m_reply);
        auto self = shared_from_this();
        auto activity = [self] { self->m_timer->start(); };
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, activity);
        QObject::connect(m_reply, &QNetworkReply::uploadProgress, m_reply, activity);
        QObject::connect(m_reply, &QNetworkReply::downloadProgress, m_reply, activity);
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, activity);
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [self] { self->finished(); });
        QObject::connect(m_reply, &QNetworkReply::sslErrors, m_reply,
                         [self](const QList<QSslError>& errors) { self->refusedCertificate(errors); });
        m_timer->start();
    }

    // Sends the request again where a same-origin redirect points, as Qt would: 303, and 301 or
    // 302 after a POST, become a GET without a body. False when the reply is no such redirect.
    bool followedRedirect(const QVariant& status)
    {
        if (!m_followsSameOrigin || !status.isValid() || !isRedirect(status.toInt()))
            return false;
        const QUrl location = m_reply->header(QNetworkRequest::LocationHeader).toUrl();
        if (!location.isValid())
            return false;
        const QUrl target = m_request.url().resolved(location);
        if (!isSameOrigin(m_request.url(), target) || m_redirects == kMaxRedirects) {
            m_refusedRedirect = true;
            return false;
        }
        ++m_redirects;
        const int code = status.toInt();
        QByteArray method = m_method;
        NetworkSession::BodyDevice body = m_body;
        if (code == 303 || ((code == 301 || code == 302) && method == "POST")) {
            method = "GET";
            body = bytesBody({});
            m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        }
        m_request.setUrl(target);
        m_reply->deleteLater();
        send(m_request, method, body);
        return true;
    }

    // The handshake fails after this (nothing ignores the errors); what the user can mend is kept
    // for the failure's text.
    void refusedCertificate(const QList<QSslError>& errors)
    {
        const QList<QSslCertificate> configured = m_reply->sslConfiguration().caCertificates();
        const qsizetype trusted = configured.isEmpty() ? m_systemTrustStoreSize() : configured.size();
        m_certificateTrouble = CertificateTrouble::classify(errors, trusted, QDateTime::currentDateTimeUtc());
        for (const QSslError& error : errors)
            VLOG_WARNING(QStringLiteral("[NetworkSession] certificate refused: ") + error.errorString());
    }

    // Runs after begin(): both are queued to the network thread in that order.
    void cancelHere() { abortWith(URLError::Cancelled); }

    void abortWith(URLError::Code reason)
    {
        if (m_done || m_abortReason)
            return;
        m_abortReason = reason;
        m_reply->abort(); // emits finished
    }

    void finished()
    {
        if (m_done)
            return;
        m_timer->stop();
        // On a 307 or 308 Qt tries to rewind the body even when it follows nothing itself, and
        // reports the refusal; the redirect is what the server answered all the same.
        const QNetworkReply::NetworkError error = m_reply->error();
        if (!m_abortReason && (error == QNetworkReply::NoError || error == QNetworkReply::ContentReSendError)
            && followedRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute)))
            return;
        if (m_abortReason == URLError::TimedOut) {
            complete(std::nullopt, URLError::make(URLError::TimedOut, QStringLiteral("请求超时。")));
        } else if (m_abortReason == URLError::Cancelled) {
            complete(std::nullopt, URLError::make(URLError::Cancelled, QStringLiteral("已取消")));
        } else {
            const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (m_refusedRedirect) {
                complete(std::nullopt, URLError::make(URLError::Unknown,
                                                      QStringLiteral("已拒绝重定向: 目标不在同一服务器，或重定向次数过多")));
            } else if (error != QNetworkReply::NoError && !(status.isValid() && isHttpLevelError(error))) {
                complete(std::nullopt, transportError(error, m_reply->errorString(), m_reply->url().host(), m_certificateTrouble));
            } else {
                NetworkSession::Reply reply{.body = m_reply->readAll()};
                if (status.isValid())
                    reply.statusCode = status.toInt();
                complete(std::move(reply), std::nullopt);
            }
        }
        m_reply->deleteLater();
        m_timer->deleteLater();
    }

    void complete(std::optional<NetworkSession::Reply> reply, std::optional<Error> error)
    {
        m_done = true;
        auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion(std::move(reply), std::move(error));
    }

    QObject* m_context;
    std::function<qsizetype()> m_systemTrustStoreSize;
    NetworkSession::Completion m_completion;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkRequest m_request; // as last sent
    QByteArray m_method;
    NetworkSession::BodyDevice m_body;
    QNetworkReply* m_reply = nullptr; // owned by the manager until deleteLater
    QTimer* m_timer = nullptr;        // child of m_context until the transfer ends
    bool m_followsSameOrigin = false;
    bool m_refusedRedirect = false;
    int m_redirects = 0;
    std::optional<URLError::Code> m_abortReason;
    CertificateTrouble::Kind m_certificateTrouble = CertificateTrouble::Kind::None;
    bool m_done = false;
};

} // namespace

NetworkSession& NetworkSession::shared()
{
    // Never destroyed: replies may still arrive while the process exits.
    static NetworkSession* session = new NetworkSession;
    return *session;
}

NetworkSession::NetworkSession() : NetworkSession(CertificateTrouble::systemTrustStoreSize) {}

NetworkSession::NetworkSession(std::function<qsizetype()> systemTrustStoreSize) : d(std::make_unique<Private>())
{
    d->systemTrustStoreSize = std::move(systemTrustStoreSize);
    d->thread.setObjectName(QStringLiteral("vorlin.network"));
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.start();
    QMetaObject::invokeMethod(
        d->context, [p = d.get()] { p->manager = new QNetworkAccessManager(p->context); },
        Qt::BlockingQueuedConnection);
}

NetworkSession::~NetworkSession()
{
    QMetaObject::invokeMethod(d->context, [p = d.get()] { delete p->context; }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

std::shared_ptr<NetworkTask> NetworkSession::start(const QNetworkRequest& request, const QByteArray& method,
                                                   std::optional<QByteArray> body,
                                                   std::chrono::milliseconds timeout, Completion completion)
{
    return start(request, method, bytesBody(body.value_or(QByteArray())), timeout, std::move(completion));
}

std::shared_ptr<NetworkTask> NetworkSession::start(const QNetworkRequest& request, const QByteArray& method,
                                                   BodyDevice body, std::chrono::milliseconds timeout,
                                                   Completion completion)
{
    auto transfer = std::make_shared<Transfer>(d->context, d->systemTrustStoreSize, std::move(completion));
    QMetaObject::invokeMethod(
        d->context,
        [p = d.get(), transfer, request, method, body = std::move(body), timeout] {
            transfer->begin(p->manager, request, method, body, timeout);
        },
        Qt::QueuedConnection);
    return transfer;
}
