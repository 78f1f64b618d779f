/*
 * Finds out whether another copy already serves this display, by connecting to a local socket
 * before trying to listen on it. claim() asks, then listens, then asks again if listening failed,
 * and removes the socket only when that second request fails too. After a First claim,
 * acceptConnections() turns each activation line into activationRequested(), which needs a running
 * event loop.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr int kReplyWaitMs = 1000;

// The display's name as a file-name part (":0" gives "0", "host:1.0" gives "host_1.0").
QString displayPart()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.startsWith(QLatin1Char(':')))
        display.remove(0, 1);
    for (QChar& character : display) {
        if (!character.isLetterOrNumber() && character != QLatin1Char('.'))
            character = QLatin1Char('_');
    }
    return display;
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With the name "vorlin" and DISPLAY ":0" the file is "vorlin-0.socket", so copies on displays
    // :0 and :1 use different sockets.
    m_socketPath = QDir(folder).filePath(name + QLatin1Char('-') + displayPart() + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    if (askRunningCopy())
        return Claim::Another;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        // Another copy may have begun to listen since; otherwise the socket is a dead copy's.
        if (askRunningCopy())
            return Claim::Another;
        // A leftover socket file makes listen() fail until it is removed.
        QLocalServer::removeServer(m_socketPath);
        if (!server->listen(m_socketPath))
            return Claim::Unguarded;
    }
    m_server = std::move(server);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Claim::First;
}

bool SingleInstance::askRunningCopy() const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kReplyWaitMs))
        return false;
    socket.write(ActivateMessage);
    // True means that the request was written, not that the other copy acted on it.
    return socket.waitForBytesWritten(kReplyWaitMs);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == ActivateMessage)
                    Q_EMIT activationRequested();
            }
        });
    }
}
