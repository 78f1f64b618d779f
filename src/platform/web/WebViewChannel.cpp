#include "WebViewChannel.h"

#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

WebViewChannel::WebViewChannel(int socketDescriptor, QObject* parent)
    : QObject(parent), m_socket(new QLocalSocket(this))
{
    if (!m_socket->setSocketDescriptor(socketDescriptor)) {
        m_closed = true;
        // After the constructor, so the owner has connected to closed().
        QTimer::singleShot(0, this, [this] { Q_EMIT closed(QStringLiteral("no connection")); });
        return;
    }
    connect(m_socket, &QLocalSocket::readyRead, this, &WebViewChannel::readMessages);
    // What came before the end is still read. The peer's end comes as an error first.
    connect(m_socket, &QLocalSocket::disconnected, this, [this] {
        readMessages();
        fail(QStringLiteral("closed by the peer"));
    });
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        readMessages();
        fail(error == QLocalSocket::PeerClosedError ? QStringLiteral("closed by the peer") : m_socket->errorString());
    });
}

WebViewChannel::~WebViewChannel()
{
    m_closed = true;
    m_socket->disconnect(this);
    m_socket->abort();
}

bool WebViewChannel::isOpen() const
{
    return !m_closed;
}

bool WebViewChannel::send(const QJsonObject& message)
{
    if (m_closed)
        return false;
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The peer would break the connection over it; the sender can say what failed.
    if (line.size() > kMaxMessageBytes)
        return false;
    line.append('\n');
    m_socket->write(line);
    return true;
}

void WebViewChannel::close()
{
    fail(QStringLiteral("closed"));
}

void WebViewChannel::readMessages()
{
    while (!m_closed && m_socket->bytesAvailable() > 0) {
        m_partial.append(m_socket->read(std::min<qint64>(m_socket->bytesAvailable(), 1 << 20)));
        qsizetype start = 0;
        for (qsizetype end = m_partial.indexOf('\n'); end >= 0 && !m_closed; end = m_partial.indexOf('\n', start)) {
            const QJsonDocument document = QJsonDocument::fromJson(QByteArrayView(m_partial).sliced(start, end - start).toByteArray());
            start = end + 1;
            if (!document.isObject()) {
                fail(QStringLiteral("a message that is no JSON object"));
                return;
            }
            const QPointer<WebViewChannel> self(this);
            Q_EMIT received(document.object());
            if (!self)
                return; // its owner went with what it received
        }
        m_partial.remove(0, start);
        if (m_partial.size() > kMaxMessageBytes)
            fail(QStringLiteral("a message longer than the limit"));
    }
}

void WebViewChannel::fail(const QString& reason)
{
    if (std::exchange(m_closed, true))
        return;
    m_partial.clear();
    m_socket->disconnect(this);
    m_socket->abort();
    // Never inside the call that caused it.
    QTimer::singleShot(0, this, [this, reason] { Q_EMIT closed(reason); });
}
