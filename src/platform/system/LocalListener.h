#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <memory>

class QLocalSocket;
class QSocketNotifier;

// A listening Unix-domain socket for the peers of this user (the file is made mode 0600, and a
// peer of another user, by the kernel's credentials, is closed at once unannounced). Unlike
// QLocalServer, which closes for good on the first failed accept, it keeps listening when the
// process runs out of descriptors: the waiting peers are taken a moment later. It holds at most
// MaxPeers peers at a time and closes any further one at once, so a flood of connections cannot
// take the descriptors the rest of the program needs; waiting peers are taken a few per turn of
// the event loop, so that neither can they hold the thread. It never removes or replaces a file
// that is not a socket. Lives in, and is used from, one thread with an event loop (the main thread).
class LocalListener : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxPeers = 8;
    static constexpr int AcceptRetryMs = 250; // after accept() found no descriptor free

    enum class Listen {
        Listening = 1,
        Taken,      // something is at the path already (see probe)
        Failed,     // no socket could be made or bound there (a too long path among them)
    };
    // What is at a path.
    enum class Probe {
        Nothing = 1,
        Answering,  // a socket someone listens on, perhaps too busy to take a peer now
        Dead,       // a socket nobody listens on: the file a process left when it died
        NotASocket, // a file of another kind, or one that cannot be looked at
    };

    explicit LocalListener(QObject* parent = nullptr);
    // Stops listening and removes the socket file, unless another file has replaced it.
    ~LocalListener() override;

    Listen listen(const QString& path);
    static Probe probe(const QString& path);
    // Removes the file at path only when it is a dead socket; true when it did.
    static bool removeDeadSocket(const QString& path);

Q_SIGNALS:
    // A peer connected. The socket is a child of the listener; delete it (deleteLater) to let
    // the peer go and free its place.
    void peerConnected(QLocalSocket* socket);

private:
    void acceptPending();
    void resumeAccepting();
    void close();

    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0; // of the socket file bound, to remove only that one
    ino_t m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_peers = 0; // announced and not yet destroyed
};
