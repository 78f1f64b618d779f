/*
 * Runs a WebSocket on its own thread and turns its signals into events with a single end. Public
 * calls post work to that thread, where the socket and the queue of early frames are used without
 * a lock; the mutex guards only the stream and the flags shared with callers. Frames pass through
 * onFrame, which decodes them and decides whether the session goes on. Every ending goes through
 * end(), and the first one to take the stream out wins.
 */
#include "TencentRealtimeV2WebSocketClient.h"

#include "util/CertificateTrouble.h"
#include "util/Logger.h"

#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringDecoder>
#include <QThread>
#include <QWebSocket>

#include <mutex>

namespace {

Error sessionClosedError()
{
    return TencentRealtimeV2Error::sessionClosed().toError();
}

bool isValidUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error; a stateful decoder
    // would wait for the rest in a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so this variable is needed although its text
    // is not used: without it hasError() would have nothing to report.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// What the user reads for a failed connection; the socket's own wording goes to the log.
QString connectionFailureText(QAbstractSocket::SocketError error, const QString& detail,
                              std::optional<CertificateTrouble::Kind> refusedCertificate)
{
    // The socket names a refused upgrade only in its text.
    static const QRegularExpression refusedStatus(QStringLiteral("status code: (\\d+)"));
    // Checked first because the HTTP status says more than the general socket error: "status code:
    // 403" yields the text ending in "HTTP 403".
    if (const QRegularExpressionMatch match = refusedStatus.match(detail); match.hasMatch())
        return QStringLiteral("服务器拒绝连接: HTTP ") + match.captured(1);
    // Two steps, because a certificate can be refused without a known kind. Kind::None with a
    // value present still means refused and gets the general text below; no value at all means the
    // certificate was not the trouble.
    if (refusedCertificate && *refusedCertificate != CertificateTrouble::Kind::None)
        return CertificateTrouble::text(*refusedCertificate);
    if (refusedCertificate)
        return QStringLiteral("服务器证书不受信任");
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("无法连接到服务器");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("连接超时");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("连接已断开");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("安全连接失败");
    default:
        return QStringLiteral("网络连接失败");
    }
}

} // namespace

struct TencentRealtimeV2WebSocketClient::Impl {
    struct Outgoing {
        bool isEnd = false;
        QByteArray frame;
        SendCompletion completion;
    };

    // Both are set before the thread starts and not changed afterwards, so the thread reads them
    // without the lock.
    QUrl url;
    Options options;
    QThread thread;
    QObject* context = nullptr; // lives on `thread`; receiver of every posted call

    // Guards everything up to `closed`. Never held while a stream function runs, so the
    // functions may call the client or wait for other threads.
    std::mutex mutex;
    std::shared_ptr<const EventStream> stream; // from connect until the stream ends
    bool delivering = false;                   // an event is being handed out on `thread`
    std::function<void()> deferredEnd;         // an end that came meanwhile: it follows that event
    bool connected = false;                    // connect() was called
    bool closed = false;                       // close() was called

    // Used on `thread` only.
    QWebSocket* socket = nullptr;
    bool isOpen = false;
    bool opened = false;              // it was open once
    bool isTerminal = false;          // the session has ended: later frames are dropped
    // Set when the TLS peer failed verification: what of it the user can mend.
    std::optional<CertificateTrouble::Kind> refusedCertificate;
    QList<Outgoing> waiting;          // handed over before the socket opened

    void post(std::function<void()> work)
    {
        // Queued even when called on `thread` itself: the work runs after the current handler has
        // returned, and in the order in which one caller posted it.
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    }

    bool isClosed()
    {
        std::lock_guard lock(mutex);
        return closed;
    }

    // Events are handed out on `thread` only. An end that arrives while one is out (close() on
    // another thread, or inside the stream function) is held back until it returns, so nothing
    // ever follows the end.
    void yield(const Event& event)
    {
        // This copy keeps the stream's functions alive during the call, even when end() drops the
        // member meanwhile.
        std::shared_ptr<const EventStream> current;
        {
            std::lock_guard lock(mutex);
            if (!stream)
                return;
            current = stream;
            delivering = true;
        }
        current->onEvent(event);
        std::function<void()> heldBack;
        {
            std::lock_guard lock(mutex);
            delivering = false;
            // Taken out under the lock together with clearing the flag. An end() that comes later
            // sees delivering false and calls onEnd itself, so the end is neither lost nor given
            // twice.
            heldBack = std::exchange(deferredEnd, {});
        }
        if (heldBack)
            heldBack();
    }

    void end(const std::optional<TencentRealtimeV2Error>& error)
    {
        std::shared_ptr<const EventStream> finished;
        {
            std::lock_guard lock(mutex);
            if (!stream)
                return;
            // Emptying the member is what makes the end unique: a socket error followed by a
            // disconnect calls end() twice, and the second call finds no stream and returns.
            finished = std::exchange(stream, nullptr);
            if (delivering) {
                // The stream travels inside the function, as the member is already empty. From
                // here on yield() drops new events, so only this end can still follow.
                deferredEnd = [finished, error] { finished->onEnd(error); };
                return;
            }
        }
        finished->onEnd(error);
    }

    void open()
    {
        // As a child of context the socket lives on the client's thread, which is why it is
        // created here and not in connect().
        socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, context);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Added to a copy of the default configuration that is set on this socket alone, so other
        // connections keep their own trust.
        if (!options.extraCaCertificates.isEmpty())
            ssl.addCaCertificates(options.extraCaCertificates);
        socket->setSslConfiguration(ssl);

        // Giving context as the receiver makes each handler run on the client's thread, where the
        // members without a lock may be used.
        QObject::connect(socket, &QWebSocket::connected, context, [this] { onConnected(); });
        QObject::connect(socket, &QWebSocket::textMessageReceived, context,
                         [this](const QString& text) { onFrame(text.toUtf8()); });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, context, [this](const QByteArray& bytes) {
            if (isTerminal)
                return;
            if (!isValidUtf8(bytes))
                end(TencentRealtimeV2Error::invalidResponse(QStringLiteral("无法将二进制消息解析为 UTF-8")));
            else
                onFrame(bytes);
        });
        // The errors are noted but not ignored, so the connection still fails. The noted kind then
        // serves the failure text. With an empty list on the socket, the size of the system store
        // is used for the classification.
        QObject::connect(socket, &QWebSocket::sslErrors, context, [this](const QList<QSslError>& errors) {
            const QList<QSslCertificate> trusted = socket->sslConfiguration().caCertificates();
            refusedCertificate = CertificateTrouble::classify(
                errors, trusted.isEmpty() ? CertificateTrouble::systemTrustStoreSize() : trusted.size(),
                QDateTime::currentDateTimeUtc());
            for (const QSslError& error : errors)
                VLOG_WARNING(QStringLiteral("[TencentRealtimeV2] certificate refused: ") + error.errorString());
        });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), context,
                         [this](QAbstractSocket::SocketError error) {
                             VLOG_WARNING(QStringLiteral("[TencentRealtimeV2] WebSocket error ") + QString::number(int(error))
                                          + QStringLiteral(": ") + socket->errorString());
                             if (!isTerminal)
                                 end(TencentRealtimeV2Error::network(
                                     connectionFailureText(error, socket->errorString(), refusedCertificate)));
                         });
        QObject::connect(socket, &QWebSocket::disconnected, context, [this] { onDisconnected(); });
        socket->open(url);
    }

    void onConnected()
    {
        // Set before the event goes out. A send() made inside the Connected function is posted, so
        // it runs after the waiting frames below have been written and the order holds.
        isOpen = opened = true;
        yield(Event{.kind = EventKind::Connected});
        const QList<Outgoing> queued = std::exchange(waiting, {});
        for (const Outgoing& outgoing : queued)
            write(outgoing);
    }

    // Decides what one frame does to the session. Unreadable JSON or a code other than 0 ends it
    // with an error and no Message event; code 0 is delivered, and a final message is then
    // followed by Completed and the normal end. isTerminal is set before each of these ends so
    // that frames still arriving are dropped.
    void onFrame(const QByteArray& utf8)
    {
        if (isTerminal)
            return;
        auto decoded = TencentRealtimeV2Message::decode(utf8);
        if (!decoded.ok()) {
            isTerminal = true;
            end(TencentRealtimeV2Error::invalidResponse(QStringLiteral("JSON 解析失败: ") + decoded.error()));
            return;
        }
        const TencentRealtimeV2Message& message = decoded.value();
        if (message.code != 0) {
            isTerminal = true;
            end(TencentRealtimeV2Error::server(message.code, message.message.value_or(QStringLiteral("未知错误"))));
            return;
        }
        yield(Event{.kind = EventKind::Message, .message = message});
        if (message.isFinal()) {
            isTerminal = true;
            // If close() ran while the final message was being handed out, the stream is already
            // gone: this event is dropped and the end held back then has been given.
            yield(Event{.kind = EventKind::Completed});
            end(std::nullopt);
        }
    }

    void onDisconnected()
    {
        isOpen = false;
        if (!opened) {
            // It never opened: a failure, whatever the close code says. The socket names its
            // error only after this, so that error has the first word.
            post([this] {
                if (!socket)
                    return; // the client went meanwhile
                isTerminal = true;
                end(TencentRealtimeV2Error::network(
                    connectionFailureText(socket->error(), socket->errorString(), refusedCertificate)));
                failWaiting();
            });
            return;
        }
        isTerminal = true;
        const int code = static_cast<int>(socket->closeCode());
        // A close with code 1000 counts as normal even when no final message came. Any other code
        // but 0 becomes an error naming it, such as 1006. When an error has already ended the
        // stream, either call does nothing.
        if (code == QWebSocketProtocol::CloseCodeNormal || code == 0)
            end(std::nullopt);
        else
            end(TencentRealtimeV2Error::network(QStringLiteral("WebSocket 非正常关闭: ") + QString::number(code)));
        failWaiting();
    }

    // Settles one frame: fail, wait or write. The socket is null until open() has run, so a frame
    // sent before connect() fails at once and does not wait. One put into the queue gets its
    // completion later, from write() or failWaiting().
    void submit(Outgoing outgoing)
    {
        if (isClosed() || !socket) {
            outgoing.completion(sessionClosedError());
        } else if (!isOpen) {
            if (isTerminal)
                outgoing.completion(sessionClosedError());
            else
                waiting.append(std::move(outgoing));
        } else {
            write(outgoing);
        }
    }

    void write(const Outgoing& outgoing)
    {
        const qint64 written = outgoing.isEnd ? socket->sendTextMessage(QString::fromLatin1(EndMessage))
                                              : socket->sendBinaryMessage(outgoing.frame);
        // Both socket calls return a count of bytes. The end message is plain ASCII, so its UTF-8
        // size equals its character count, 14; any other result is reported as a failed send.
        const qint64 expected = outgoing.isEnd ? qint64(qstrlen(EndMessage)) : outgoing.frame.size();
        if (written == expected) {
            outgoing.completion(std::nullopt);
            return;
        }
        VLOG_WARNING(QStringLiteral("[TencentRealtimeV2] WebSocket send failed: ") + socket->errorString());
        outgoing.completion(Error{
            .domain = QStringLiteral("QWebSocket"),
            .code = static_cast<int>(socket->error()),
            .description = QStringLiteral("WebSocket 发送失败"),
        });
    }

    void failWaiting()
    {
        // The queue is emptied before the completions run, so a second call, for instance from
        // close() after a disconnect, finds nothing and no completion runs twice.
        const QList<Outgoing> queued = std::exchange(waiting, {});
        for (const Outgoing& outgoing : queued)
            outgoing.completion(sessionClosedError());
    }
};

TencentRealtimeV2WebSocketClient::TencentRealtimeV2WebSocketClient(QUrl url, Options options)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->url = std::move(url);
    m_impl->options = std::move(options);
    m_impl->thread.setObjectName(QStringLiteral("TencentRealtimeV2WebSocket"));
    // Has no parent, since Qt does not move an object that has one, and is moved before the thread
    // starts, so all posted work runs there.
    m_impl->context = new QObject;
    m_impl->context->moveToThread(&m_impl->thread);
    m_impl->thread.start();
}

TencentRealtimeV2WebSocketClient::~TencentRealtimeV2WebSocketClient()
{
    // Posts the socket's close ahead of the blocking call below; queued work runs in order, so
    // sends handed over earlier get their completions before the socket is deleted.
    close();
    Impl* impl = m_impl.get();
    // The socket belongs to the client's thread: it goes there, before the thread stops.
    QMetaObject::invokeMethod(
        impl->context,
        [impl] {
            delete impl->socket;
            impl->socket = nullptr;
        },
        Qt::BlockingQueuedConnection);
    impl->thread.quit();
    impl->thread.wait();
    // Deleted only after wait(): with the thread stopped, no handler can still be using it.
    delete impl->context;
}

void TencentRealtimeV2WebSocketClient::connect(EventStream stream)
{
    {
        std::lock_guard lock(m_impl->mutex);
        // A second connect, or one after close(), is ignored, and neither function of the stream
        // it brought is called.
        if (m_impl->connected || m_impl->closed)
            return;
        m_impl->connected = true;
        m_impl->stream = std::make_shared<const EventStream>(std::move(stream));
    }
    Impl* impl = m_impl.get();
    impl->post([impl] { impl->open(); });
}

void TencentRealtimeV2WebSocketClient::send(const QByteArray& frame, SendCompletion completion)
{
    Impl* impl = m_impl.get();
    // Frames and the end message take this same posted route, which keeps them in the order of the
    // calls. The lambda is mutable because the completion is moved on, not copied.
    impl->post([impl, outgoing = Impl::Outgoing{.frame = frame, .completion = std::move(completion)}]() mutable {
        impl->submit(std::move(outgoing));
    });
}

void TencentRealtimeV2WebSocketClient::sendEnd(SendCompletion completion)
{
    Impl* impl = m_impl.get();
    impl->post([impl, outgoing = Impl::Outgoing{.isEnd = true, .completion = std::move(completion)}]() mutable {
        impl->submit(std::move(outgoing));
    });
}

void TencentRealtimeV2WebSocketClient::close()
{
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->closed)
            return;
        // Set before anything is posted: a send already queued but not yet run then fails with
        // sessionClosed in submit().
        m_impl->closed = true;
    }
    Impl* impl = m_impl.get();
    // Gives the end on this thread without waiting for the socket, so the owner hears of it at
    // once even when the closing handshake takes long.
    impl->end(std::nullopt);
    impl->post([impl] {
        impl->isTerminal = true;
        impl->failWaiting();
        // Null when connect() was never called; there is then nothing to close.
        if (impl->socket)
            impl->socket->close(QWebSocketProtocol::CloseCodeNormal);
    });
}
