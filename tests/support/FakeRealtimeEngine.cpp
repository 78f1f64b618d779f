#include "FakeRealtimeEngine.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <algorithm>

namespace {

struct TestTls {
    QList<QSslCertificate> ca;
    QSslCertificate certificate;
    QSslKey key;
};

// Generates a CA and a server certificate for localhost/127.0.0.1 with the openssl program.
std::optional<TestTls> makeTestTls(QString* problem)
{
    const QString folder = TestEnvironment::home() + QStringLiteral("/fake-engine-tls");
    QDir().mkpath(folder);
    auto path = [&folder](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    if (!QFile::exists(path("server.pem"))) {
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return std::nullopt;
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        extensions.close();
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        const QList<QStringList> steps{
            QStringList{"req", "-x509"} + ec
                + QStringList{"-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj",
                              "/CN=Vorlin Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                              "keyUsage=critical,keyCertSign,cRLSign"},
            QStringList{"req"} + ec
                + QStringList{"-keyout", path("server.key"), "-out", path("server.csr"), "-subj", "/CN=localhost"},
            QStringList{"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                        "-CAcreateserial", "-out", path("server.pem"), "-days", "2", "-extfile", path("server.ext")},
        };
        for (const QStringList& arguments : steps) {
            QString output;
            if (TestEnvironment::run(QStringLiteral("openssl"), arguments, &output) != 0) {
                if (problem)
                    *problem = QStringLiteral("openssl %1 failed: %2").arg(arguments.first(), output);
                return std::nullopt;
            }
        }
    }
    auto read = [&path](const char* name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    TestTls tls{
        .ca = QSslCertificate::fromData(read("ca.pem")),
        .certificate = QSslCertificate(read("server.pem")),
        .key = QSslKey(read("server.key"), QSsl::Ec),
    };
    if (tls.ca.isEmpty() || tls.certificate.isNull() || tls.key.isNull()) {
        if (problem)
            *problem = QStringLiteral("the generated test certificates do not load");
        return std::nullopt;
    }
    return tls;
}

} // namespace

struct FakeRealtimeEngine::Impl {
    QString secretKey;
    std::optional<TestTls> tls;
    std::unique_ptr<QWebSocketServer> server;
    QList<Session> sessions;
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
        auto replied = std::make_shared<bool>(false);

        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                         [this, index, replied](const QByteArray& frame) {
                             sessions[index].binaryFrames.append(frame);
                             if (!*replied)
                                 ++sessions[index].binaryFramesBeforeFirstReply;
                         });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, index, socket](const QString& text) {
            sessions[index].textFrames.append(text);
            if (text == QLatin1String(R"({"type":"end"})"))
                for (const QByteArray& reply : QList<QByteArray>(engine->repliesAfterEnd))
                    socket->sendTextMessage(QString::fromUtf8(reply));
        });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this, index, socket] {
            sessions[index].disconnected = true;
            sessions[index].clientCloseCode = socket->closeCode();
        });

        if (!sessions[index].signatureValid) {
            *replied = true;
            socket->sendTextMessage(QStringLiteral(R"({"code":4002,"message":"签名校验失败","voice_id":""})"));
            socket->close(QWebSocketProtocol::CloseCodeNormal);
            return;
        }
        if (engine->handshake == Handshake::Silence)
            return;
        QTimer::singleShot(engine->handshakeDelay, socket, [this, socket, replied] {
            *replied = true;
            socket->sendTextMessage(QString::fromUtf8(engine->reply(R"("message_id":"handshake","final":0)")));
        });
    }

    bool checkSignature(const QUrl& url) const
    {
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
    static std::optional<TestTls> tls = makeTestTls(problem);
    if (!tls)
        return false;
    m_impl->tls = tls;
    m_impl->server = std::make_unique<QWebSocketServer>(QStringLiteral("FakeRealtimeEngine"),
                                                        QWebSocketServer::SecureMode);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(tls->certificate);
    ssl.setPrivateKey(tls->key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // the client is not asked for a certificate
    m_impl->server->setSslConfiguration(ssl);
    QObject::connect(m_impl->server.get(), &QWebSocketServer::originAuthenticationRequired, m_impl->server.get(),
                     [this](QWebSocketCorsAuthenticator* authenticator) { authenticator->setAllowed(!refuseUpgrade); });
    QObject::connect(m_impl->server.get(), &QWebSocketServer::newConnection, m_impl->server.get(), [this] {
        while (QWebSocket* socket = m_impl->server->nextPendingConnection()) {
            socket->setParent(m_impl->server.get());
            m_impl->accept(socket);
        }
    });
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

void FakeRealtimeEngine::sendText(const QByteArray& json)
{
    if (QWebSocket* socket = m_impl->latest())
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
