#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

class QLocalSocket;

// One end of the connection between the program and its web view process: JSON objects, one a
// line, over a connected local socket handed over as a descriptor. A line longer than
// kMaxMessageBytes, or one that is no JSON object, breaks the connection: the peer is not
// trusted to stay within bounds.
//
// Main thread only; received() and closed() run from the event loop, never inside send(), and
// their handlers may delete the channel.
class WebViewChannel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024 * 1024;

    // Takes over the descriptor (closed with this object).
    explicit WebViewChannel(int socketDescriptor, QObject* parent = nullptr);
    ~WebViewChannel() override;

    bool isOpen() const;
    // Queued in order; false when not sent: dropped once the connection is closed, or refused,
    // the connection left open, when longer than kMaxMessageBytes.
    bool send(const QJsonObject& message);
    // Closes the connection; closed() follows.
    void close();

Q_SIGNALS:
    void received(const QJsonObject& message);
    // The peer closed it, it broke, or a message was out of bounds; reason says which.
    void closed(const QString& reason);

private:
    void readMessages();
    void fail(const QString& reason);

    QLocalSocket* m_socket; // child
    QByteArray m_partial;
    bool m_closed = false;
};
