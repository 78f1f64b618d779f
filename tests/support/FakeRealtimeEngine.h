#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

#include <chrono>
#include <memory>

// A local stand-in for the cloud real-time engine: a TLS WebSocket server on 127.0.0.1 whose
// certificate is signed by a test CA generated (once per test binary) into the test home. It
// checks each session's signed URL with its own implementation of the signing rules, answers on a
// script and records every frame it receives. Runs on the thread that made it (the test's).
class FakeRealtimeEngine {
public:
    enum class Handshake { Acknowledge, Silence };

    // What one session (one WebSocket connection) did.
    struct Session {
        QUrl requestUrl;
        bool signatureValid = false;
        QList<QByteArray> binaryFrames;
        QStringList textFrames;
        int binaryFramesBeforeFirstReply = 0; // audio that arrived before the engine had spoken
        qint64 audioBytes = 0; // every binary frame's
        bool sentAheadOfRealTime = false; // refused: more audio than time since the engine spoke
        bool disconnected = false;
        QWebSocketProtocol::CloseCode clientCloseCode = QWebSocketProtocol::CloseCodeNormal;

        QByteArray pcm() const; // the binary frames joined
        bool receivedEnd() const;
    };

    explicit FakeRealtimeEngine(QString secretKey);
    ~FakeRealtimeEngine();

    // Starts listening; false (with the reason in *problem) when it cannot.
    bool listen(QString* problem = nullptr);
    QString host() const; // "127.0.0.1:<port>": the host of the URL and of the signing string
    QList<QSslCertificate> caCertificates() const;

    // The script. A session with a bad signature gets {"code":4002,…} and a normal close instead.
    Handshake handshake = Handshake::Acknowledge;
    bool refuseUpgrade = false; // answers the WebSocket upgrade with HTTP 403
    std::chrono::milliseconds handshakeDelay{0};
    // As the engine takes audio at the pace it is spoken: a session whose audio runs more than
    // this ahead of the time since the engine's first reply gets {"code":4000,…} and is closed.
    std::chrono::milliseconds paceTolerance{1000};
    QList<QByteArray> repliesAfterEnd; // text frames sent once {"type":"end"} arrives

    // Acts on the latest session (sendText: or on the one given by its index).
    void sendText(const QByteArray& json, int session = -1);
    void sendBinary(const QByteArray& bytes);
    void closeSession(QWebSocketProtocol::CloseCode code);
    void abortSession(); // drops the connection without a close frame

    const QList<Session>& sessions() const;
    // A message of the engine with code 0 for the latest session ({"code":0,"voice_id":…} + extra).
    QByteArray reply(const QByteArray& extraJsonMembers = {}) const;
    // A reply in the sentence form: one "sentences" object (type 1: finished), final 1 or 0.
    QByteArray sentenceReply(int sentenceId, int sentenceType, const QString& text, bool final = false) const;

    // The Base64 HMAC-SHA1 signature of a request: host, path, "?" and the query items except
    // "signature", sorted by key and written raw (decoded), as the engine checks it.
    static QString expectedSignature(const QString& host, const QUrl& requestUrl, const QString& secretKey);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
