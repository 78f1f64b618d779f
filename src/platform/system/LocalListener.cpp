#include "LocalListener.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kBacklog = 64;
constexpr int kAcceptsPerTurn = 16;

// False when the path does not fit a socket address.
bool makeAddress(const QByteArray& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

void closeDescriptor(int fd)
{
    while (::close(fd) != 0 && errno == EINTR) {
    }
}

// The file's mode keeps other users out, unless it was loosened or the folder is not ours: the
// kernel's word on who connected decides.
bool isOurUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials
        && credentials.uid == ::geteuid();
}

} // namespace

LocalListener::LocalListener(QObject* parent)
    : QObject(parent)
{
}

LocalListener::~LocalListener()
{
    close();
}

LocalListener::Listen LocalListener::listen(const QString& path)
{
    close();
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address;
    if (!makeAddress(encoded, address))
        return Listen::Failed;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Listen::Failed;
    // bind() never replaces a file: whatever is at the path stays and is the caller's to judge.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const bool taken = errno == EADDRINUSE;
        closeDescriptor(fd);
        return taken ? Listen::Taken : Listen::Failed;
    }
    struct stat bound {};
    if (::chmod(encoded.constData(), S_IRUSR | S_IWUSR) != 0 || ::lstat(encoded.constData(), &bound) != 0
        || ::listen(fd, kBacklog) != 0) {
        ::unlink(encoded.constData());
        closeDescriptor(fd);
        return Listen::Failed;
    }
    m_fd = fd;
    m_path = path;
    m_device = bound.st_dev;
    m_inode = bound.st_ino;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    return Listen::Listening;
}

LocalListener::Probe LocalListener::probe(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0)
        return errno == ENOENT ? Probe::Nothing : Probe::NotASocket;
    if (!S_ISSOCK(status.st_mode))
        return Probe::NotASocket;
    sockaddr_un address;
    if (!makeAddress(encoded, address))
        return Probe::NotASocket;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Probe::Answering; // no descriptor to look with: do not take it for dead
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    closeDescriptor(fd);
    // A full backlog (EAGAIN) is a listener too busy to take us now, not a dead one.
    return connected != 0 && error == ECONNREFUSED ? Probe::Dead : Probe::Answering;
}

bool LocalListener::removeDeadSocket(const QString& path)
{
    return probe(path) == Probe::Dead && ::unlink(QFile::encodeName(path).constData()) == 0;
}

void LocalListener::acceptPending()
{
    // A few at a time: peers that keep coming would otherwise hold the thread here for as long
    // as they come. The notifier calls again for the rest once the other events had their turn.
    for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            switch (errno) {
            case EINTR:
            case ECONNABORTED: // that peer left before it was taken
                continue;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                // The peer waits in the backlog; the notifier would call again at once, so pause.
                m_notifier->setEnabled(false);
                QTimer::singleShot(AcceptRetryMs, this, &LocalListener::resumeAccepting);
                return;
            default: // EAGAIN: none left
                return;
            }
        }
        if (m_peers >= MaxPeers || !isOurUser(fd)) {
            closeDescriptor(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            delete socket;
            closeDescriptor(fd);
            continue;
        }
        ++m_peers;
        connect(socket, &QObject::destroyed, this, [this] { --m_peers; });
        Q_EMIT peerConnected(socket);
    }
}

void LocalListener::resumeAccepting()
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(true);
    acceptPending();
}

void LocalListener::close()
{
    if (m_fd < 0)
        return;
    m_notifier.reset();
    const QByteArray encoded = QFile::encodeName(m_path);
    struct stat status {};
    // A successor may have put its own socket there meanwhile; that one stays.
    if (::lstat(encoded.constData(), &status) == 0 && status.st_dev == m_device && status.st_ino == m_inode)
        ::unlink(encoded.constData());
    closeDescriptor(m_fd);
    m_fd = -1;
    m_path.clear();
}
