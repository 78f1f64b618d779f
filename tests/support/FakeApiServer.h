#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>
#include <optional>

// A local stand-in for the maker's API on the loopback interface, under a path prefix
// ("http://127.0.0.1:<port>/api/v1/", or https). It answers each (method, relative path) with a
// canned reply, or a fault, and records every request it receives byte for byte.
//
// It lives on the thread that creates it (the tests' main thread): run that event loop
// (TestEnvironment::waitUntil) while a client talks to it. requests() may be read from any thread.
class FakeApiServer : public QAbstractHttpServer {
public:
    enum class Fault {
        None,
        Delay,           // answers after Reply::delay
        NeverAnswer,     // keeps the connection open and says nothing
        DropConnection,  // resets the connection without a response
        CloseConnection, // closes the connection without a response
        TruncatedBody,   // announces the whole body, sends the first half, closes
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers; // further response header fields
        Fault fault = Fault::None;
        std::chrono::milliseconds delay{0};
    };

    struct Part {
        QByteArray name;
        std::optional<QByteArray> fileName;
        std::optional<QByteArray> contentType;
        QByteArray value;
        QList<QByteArray> headerLines; // as sent, in order
    };

    struct Request {
        QByteArray method;
        QString path;         // the full path
        QString relativePath; // after the prefix; empty when outside it
        QByteArray rawPath;   // as sent, percent-encoding kept
        QByteArray rawQuery;  // after "?", as sent; empty without one
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first value of a header (names compare without case); empty when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
        QJsonObject json() const;
        // The parts of a multipart/form-data body, split at the boundary its Content-Type names.
        QList<Part> parts() const;
        QByteArray boundary() const;
    };

    // Plain HTTP, or HTTPS with that server configuration (TestTls::serverConfiguration()).
    explicit FakeApiServer(QString prefix = QStringLiteral("/api/v1/"),
                           std::optional<QSslConfiguration> tls = std::nullopt);
    ~FakeApiServer() override;

    // The base address of the API, ending in "/".
    QUrl baseUrl() const;

    // Every later request of that method and relative path gets this reply. Requests without one
    // get HTTP 404 with the envelope {"code": 404, "msg": "no route"}.
    void setReply(const QByteArray& method, const QString& relativePath, const Reply& reply);
    // Each later request of that method and relative path gets the next of these replies; the last
    // one answers every request after it.
    void setReplies(const QByteArray& method, const QString& relativePath, const QList<Reply>& replies);
    static Reply json(const QByteArray& body, int status = 200);
    static Reply fault(Fault fault, std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    QList<Request> requests() const;
    // Requests of that relative path.
    QList<Request> requests(const QString& relativePath) const;
    void clearRequests();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static void write(QTcpSocket* socket, const Reply& reply, bool truncate = false);

    QString m_prefix;
    bool m_secure = false;
    quint16 m_port = 0;
    mutable QMutex m_mutex; // guards m_replies and m_requests
    QHash<QPair<QByteArray, QString>, QList<Reply>> m_replies; // each list holds one reply at least
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_silent; // connections of NeverAnswer, closed at the end
};
