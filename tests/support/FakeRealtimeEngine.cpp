/*
 * Accepts secure WebSocket connections and turns each into a Session entry that signal handlers
 * fill in as frames arrive. listen() must succeed first, as it makes the server and picks the port
 * that host() reports and that the signature covers. accept() then checks the signature, and
 * either refuses the session, stays silent or schedules the handshake reply; from the first reply
 * on, incoming audio is measured against elapsed time. The public script fields are read when each
 * event happens, so a test may change them between sessions.
 */
#include "FakeRealtimeEngine.h"

#include "TestTls.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <algorithm>

struct FakeRealtimeEngine::Impl {
    QString secretKey;
    std::optional<TestTls> tls;
    std::unique_ptr<QWebSocketServer> server;
    QList<Session> sessions;
    // Entries stay after a disconnect, so an index means the same session in both lists for the
    // engine's whole life.
    QList<QWebSocket*> sockets; // parallel to sessions; owned by the server's children
    FakeRealtimeEngine* engine = nullptr;

    QWebSocket* latest() const { return sockets.isEmpty() ? nullptr : sockets.last(); }

    void accept(QWebSocket* socket)
    {
        const int index = sessions.size();
        Session session;
        session.requestUrl = socket->requestUrl();
        session.signatureValid = checkSignature(session.requestUrl);
        sessions.append(session);
        sockets.append(socket);
        // Shared by the frame handler and the delayed handshake, which both run after accept() has
        // returned.
        auto replied = std::make_shared<bool>(false);
        auto sinceReply = std::make_shared<QElapsedTimer>();

        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                         [this, index, replied, sinceReply, socket](const QByteArray& frame) {
                             // Looked up by index each time: a later connection appends to the
                             // list and may move its elements, so a kept reference could dangle.
                             Session& session = sessions[index];
                             session.binaryFrames.append(frame);
                             session.audioBytes += frame.size();
                             // Audio sent before the first reply is not paced, but its bytes are
                             // already in audioBytes and count against the allowance afterwards.
                             if (!*replied) {
                                 ++session.binaryFramesBeforeFirstReply;
                                 return;
                             }
                             // The allowance grows by 32 bytes per millisecond. With the default
                             // tolerance of 1000 ms, 500 ms after the first reply it is (500 +
                             // 1000) * 32 = 48000 bytes in total; one byte more refuses the
                             // session.
                             const qint64 allowedBytes = (sinceReply->elapsed() + engine->paceTolerance.count()) * 32;
                             if (!session.sentAheadOfRealTime && session.audioBytes > allowedBytes) {
                                 // Set before replying, so frames still arriving while the
                                 // connection closes are recorded without a second refusal.
                                 session.sentAheadOfRealTime = true;
                                 socket->sendTextMessage(QStringLiteral(R"({"code":4000,"message":"音频发送过快","voice_id":""})"));
                                 socket->close(QWebSocketProtocol::CloseCodeNormal);
                             }
                         });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, index, socket](const QString& text) {
            sessions[index].textFrames.append(text);
            // Only this exact text counts as the end; other spacing or extra members would just be
            // recorded. The replies are sent from a copy of the list.
            if (text == QLatin1String(R"({"type":"end"})"))
                for (const QByteArray& reply : QList<QByteArray>(engine->repliesAfterEnd))
                    socket->sendTextMessage(QString::fromUtf8(reply));
        });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this, index, socket] {
            sessions[index].disconnected = true;
            sessions[index].clientCloseCode = socket->closeCode();
        });

        // Checked after the handlers are connected, so a refused session still records its frames
        // and its disconnection.
        if (!sessions[index].signatureValid) {
            *replied = true;
            sinceReply->start();
            socket->sendTextMessage(QStringLiteral(R"({"code":4002,"message":"签名校验失败","voice_id":""})"));
            socket->close(QWebSocketProtocol::CloseCodeNormal);
            return;
        }
        // With no reply, `replied` stays false: each binary frame counts as sent before the first
        // reply and the pace is not checked.
        if (engine->handshake == Handshake::Silence)
            return;
        // The socket is the timer's context, so the handshake is dropped if the socket is
        // destroyed during the delay. Even a zero delay goes through the event loop, after
        // accept() has returned.
        QTimer::singleShot(engine->handshakeDelay, socket, [this, socket, replied, sinceReply] {
            *replied = true;
            sinceReply->start();
            socket->sendTextMessage(QString::fromUtf8(engine->reply(R"("message_id":"handshake","final":0)")));
        });
    }

    bool checkSignature(const QUrl& url) const
    {
        // Fully decoded, so the '+', '/' and '=' of Base64 compare equal however the client
        // percent-encoded them.
        const QString given = QUrlQuery(url).queryItemValue(QStringLiteral("signature"), QUrl::FullyDecoded);
        return !given.isEmpty() && given == expectedSignature(engine->host(), url, secretKey);
    }
};

FakeRealtimeEngine::FakeRealtimeEngine(QString secretKey) : m_impl(std::make_unique<Impl>())
{
    m_impl->secretKey = std::move(secretKey);
    m_impl->engine = this;
}

FakeRealtimeEngine::~FakeRealtimeEngine()
{
    // The sockets report their disconnection into the sessions: they go first.
    m_impl->server.reset();
}

bool FakeRealtimeEngine::listen(QString* problem)
{
    const std::optional<TestTls>& tls = TestTls::shared(problem);
    if (!tls)
        return false;
    m_impl->tls = tls;
    m_impl->server = std::make_unique<QWebSocketServer>(QStringLiteral("FakeRealtimeEngine"),
                                                        QWebSocketServer::SecureMode);
    m_impl->server->setSslConfiguration(tls->serverConfiguration());
    // Asked for each upgrade, so refuseUpgrade also takes effect when set after listen().
    QObject::connect(m_impl->server.get(), &QWebSocketServer::originAuthenticationRequired, m_impl->server.get(),
                     [this](QWebSocketCorsAuthenticator* authenticator) { authenticator->setAllowed(!refuseUpgrade); });
    QObject::connect(m_impl->server.get(), &QWebSocketServer::newConnection, m_impl->server.get(), [this] {
        // One signal may stand for several waiting connections; the loop ends at the null that
        // means none is left.
        while (QWebSocket* socket = m_impl->server->nextPendingConnection()) {
            // Deleting the server then deletes the sockets, which the destructor relies on.
            socket->setParent(m_impl->server.get());
            m_impl->accept(socket);
        }
    });
    // Port 0 lets the system choose a free one, so several engines can run at once.
    if (!m_impl->server->listen(QHostAddress::LocalHost, 0)) {
        if (problem)
            *problem = m_impl->server->errorString();
        return false;
    }
    return true;
}

QString FakeRealtimeEngine::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_impl->server ? m_impl->server->serverPort() : 0);
}

QList<QSslCertificate> FakeRealtimeEngine::caCertificates() const
{
    return m_impl->tls ? m_impl->tls->ca : QList<QSslCertificate>{};
}

void FakeRealtimeEngine::sendText(const QByteArray& json, int session)
{
    // A negative index means the latest session; one past the end yields null and sends nothing.
    if (QWebSocket* socket = session < 0 ? m_impl->latest() : m_impl->sockets.value(session))
        socket->sendTextMessage(QString::fromUtf8(json));
}

void FakeRealtimeEngine::sendBinary(const QByteArray& bytes)
{
    if (QWebSocket* socket = m_impl->latest())
        socket->sendBinaryMessage(bytes);
}

void FakeRealtimeEngine::closeSession(QWebSocketProtocol::CloseCode code)
{
    if (QWebSocket* socket = m_impl->latest())
        socket->close(code);
}

void FakeRealtimeEngine::abortSession()
{
    if (QWebSocket* socket = m_impl->latest())
        socket->abort();
}

const QList<FakeRealtimeEngine::Session>& FakeRealtimeEngine::sessions() const
{
    return m_impl->sessions;
}

// The voice_id is echoed from the latest session's URL, or is empty before any session. The extra
// members are pasted in without braces or a leading comma: "final":0 gives
// {"code":0,"message":"success","voice_id":"…","final":0}.
QByteArray FakeRealtimeEngine::reply(const QByteArray& extraJsonMembers) const
{
    const QString voiceId = m_impl->sessions.isEmpty()
        ? QString()
        : QUrlQuery(m_impl->sessions.last().requestUrl).queryItemValue(QStringLiteral("voice_id"));
    QByteArray json = R"({"code":0,"message":"success","voice_id":")" + voiceId.toUtf8() + '"';
    if (!extraJsonMembers.isEmpty())
        json += ',' + extraJsonMembers;
    return json + '}';
}

// The text is inserted as it stands, so it must already be valid inside a JSON string.
QByteArray FakeRealtimeEngine::sentenceReply(int sentenceId, int sentenceType, const QString& text, bool final) const
{
    return reply(QStringLiteral(R"("final":%1,"sentences":{"sentence":"%2","sentence_type":%3,)"
                                R"("sentence_id":%4,"speaker_id":0,"start_time":0,"end_time":100})")
                     .arg(final ? 1 : 0)
                     .arg(text)
                     .arg(sentenceType)
                     .arg(sentenceId)
                     .toUtf8());
}

QString FakeRealtimeEngine::expectedSignature(const QString& host, const QUrl& requestUrl, const QString& secretKey)
{
    QList<QPair<QString, QString>> items = QUrlQuery(requestUrl).queryItems(QUrl::FullyDecoded);
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const auto& item) { return item.first == QLatin1String("signature"); }),
                items.end());
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList pairs;
    for (const auto& [key, value] : items)
        pairs.append(key + QLatin1Char('=') + value);
    const QString signing = host + requestUrl.path(QUrl::FullyDecoded) + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(signing.toUtf8(), secretKey.toUtf8(), QCryptographicHash::Sha1).toBase64());
}

QByteArray FakeRealtimeEngine::Session::pcm() const
{
    QByteArray joined;
    for (const QByteArray& frame : binaryFrames)
        joined += frame;
    return joined;
}

bool FakeRealtimeEngine::Session::receivedEnd() const
{
    return textFrames.contains(QLatin1String(R"({"type":"end"})"));
}
