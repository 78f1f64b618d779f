#include "SingleInstance.h"

#include "LocalListener.h"

#include "platform/store/PrivateFolder.h"

#include <QDir>
#include <QLocalSocket>
#include <QTimer>

namespace {

constexpr int kReplyWaitMs = 1000;

SingleInstance* applicationInstance = nullptr;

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

// Lets the peer go: no further reads, the socket deleted once it has closed. Only the reads are
// cut: the listener counts its peers by their destruction.
void release(QLocalSocket* socket)
{
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
{
    // Not Qt's runtime location: without $XDG_RUNTIME_DIR and with /tmp/runtime-<user> planted by
    // another user it is empty, and the path would name a socket in the working folder.
    if (const std::optional<QString> folder = PrivateFolder::runtime())
        m_socketPath = QDir(*folder).filePath(name + QLatin1Char('-') + displayPart() + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance()
{
    if (applicationInstance == this)
        applicationInstance = nullptr;
}

SingleInstance* SingleInstance::application()
{
    return applicationInstance;
}

void SingleInstance::setApplication(SingleInstance* instance)
{
    applicationInstance = instance;
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_socketPath.isEmpty())
        return Claim::Unguarded;
    if (askRunningCopy())
        return Claim::Another;
    auto listener = std::make_unique<LocalListener>();
    LocalListener::Listen listening = listener->listen(m_socketPath);
    if (listening == LocalListener::Listen::Taken) {
        switch (LocalListener::probe(m_socketPath)) {
        case LocalListener::Probe::Answering:
            // A copy listens there, though a flood of peers may keep it from hearing us now.
            askRunningCopy();
            return Claim::Another;
        case LocalListener::Probe::Dead:
        case LocalListener::Probe::Nothing: // the other one has left meanwhile
            LocalListener::removeDeadSocket(m_socketPath);
            listening = listener->listen(m_socketPath);
            break;
        case LocalListener::Probe::NotASocket:
            break; // not ours to remove
        }
    }
    if (listening != LocalListener::Listen::Listening)
        return Claim::Unguarded;
    m_listener = std::move(listener);
    connect(m_listener.get(), &LocalListener::peerConnected, this, &SingleInstance::takePeer);
    return Claim::First;
}

bool SingleInstance::handOver(const std::function<bool()>& startSuccessor)
{
    if (!m_listener)
        return startSuccessor();
    // Closing removes the socket: a successor that connects while this copy still tears down
    // would otherwise take it for a running copy and leave, and none would be left.
    m_listener.reset();
    if (startSuccessor())
        return true;
    claim();
    return false;
}

bool SingleInstance::askRunningCopy() const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kReplyWaitMs))
        return false;
    socket.write(ActivateMessage);
    return socket.waitForBytesWritten(kReplyWaitMs);
}

void SingleInstance::takePeer(QLocalSocket* socket)
{
    // Qt reads no further than this, so a peer that never ends its line holds no more.
    socket->setReadBufferSize(MaxLineBytes);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLine(socket); });
    QTimer::singleShot(PeerTimeoutMs, socket, [socket] { release(socket); });
    readLine(socket);
}

void SingleInstance::readLine(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= MaxLineBytes)
            release(socket);
        return;
    }
    const bool activate = socket->readLine(MaxLineBytes + 1) == ActivateMessage;
    release(socket);
    if (activate)
        Q_EMIT activationRequested();
}
