#include "TencentRealtimeV2WebSocketClient.h"

#include <QSslConfiguration>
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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

struct TencentRealtimeV2WebSocketClient::Impl {
    struct Outgoing {
        bool isEnd = false;
        QByteArray frame;
        SendCompletion completion;
    };

    QUrl url;
    Options options;
    QThread thread;
    QObject* context = nullptr; // lives on `thread`; receiver of every posted call

    std::mutex mutex;                  // guards stream, connected and closed
    std::optional<EventStream> stream; // from connect until the stream ends
    bool connected = false;            // connect() was called
    bool closed = false;               // close() was called

    // Used on `thread` only.
    QWebSocket* socket = nullptr;
    bool isOpen = false;
    bool isTerminal = false; // the session has ended: later frames are dropped
    QList<Outgoing> waiting; // handed over before the socket opened

    void post(std::function<void()> work)
    {
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    }

    bool isClosed()
    {
        std::lock_guard lock(mutex);
        return closed;
    }

    // Events and the end go out under the lock, so close() cannot slip between a check and a call.
    void yield(const Event& event)
    {
        std::lock_guard lock(mutex);
        if (stream)
            stream->onEvent(event);
    }

    void end(const std::optional<TencentRealtimeV2Error>& error)
    {
        std::lock_guard lock(mutex);
        if (!stream)
            return;
        const auto finished = std::move(stream);
        stream.reset();
        finished->onEnd(error);
    }

    void open()
    {
        socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, context);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!options.extraCaCertificates.isEmpty())
            ssl.addCaCertificates(options.extraCaCertificates);
        socket->setSslConfiguration(ssl);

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
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), context,
                         [this](QAbstractSocket::SocketError) {
                             if (!isTerminal)
                                 end(TencentRealtimeV2Error::network(socket->errorString()));
                         });
        QObject::connect(socket, &QWebSocket::disconnected, context, [this] { onDisconnected(); });
        socket->open(url);
    }

    void onConnected()
    {
        isOpen = true;
        yield(Event{.kind = EventKind::Connected});
        const QList<Outgoing> queued = std::exchange(waiting, {});
        for (const Outgoing& outgoing : queued)
            write(outgoing);
    }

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
            yield(Event{.kind = EventKind::Completed});
            end(std::nullopt);
        }
    }

    void onDisconnected()
    {
        isOpen = false;
        isTerminal = true;
        const int code = static_cast<int>(socket->closeCode());
        if (code == QWebSocketProtocol::CloseCodeNormal || code == 0)
            end(std::nullopt);
        else
            end(TencentRealtimeV2Error::network(QStringLiteral("WebSocket 非正常关闭: %1").arg(code)));
        failWaiting();
    }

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
        const qint64 expected = outgoing.isEnd ? qint64(qstrlen(EndMessage)) : outgoing.frame.size();
        if (written == expected) {
            outgoing.completion(std::nullopt);
            return;
        }
        outgoing.completion(Error{
            .domain = QStringLiteral("QWebSocket"),
            .code = static_cast<int>(socket->error()),
            .description = socket->errorString().isEmpty() ? QStringLiteral("WebSocket 发送失败")
                                                           : socket->errorString(),
        });
    }

    void failWaiting()
    {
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
    m_impl->context = new QObject;
    m_impl->context->moveToThread(&m_impl->thread);
    m_impl->thread.start();
}

TencentRealtimeV2WebSocketClient::~TencentRealtimeV2WebSocketClient()
{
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
    delete impl->context;
}

void TencentRealtimeV2WebSocketClient::connect(EventStream stream)
{
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->connected || m_impl->closed)
            return;
        m_impl->connected = true;
        m_impl->stream = std::move(stream);
    }
    Impl* impl = m_impl.get();
    impl->post([impl] { impl->open(); });
}

void TencentRealtimeV2WebSocketClient::send(const QByteArray& frame, SendCompletion completion)
{
    Impl* impl = m_impl.get();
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
        m_impl->closed = true;
    }
    Impl* impl = m_impl.get();
    impl->end(std::nullopt);
    impl->post([impl] {
        impl->isTerminal = true;
        impl->failWaiting();
        if (impl->socket)
            impl->socket->close(QWebSocketProtocol::CloseCodeNormal);
    });
}
