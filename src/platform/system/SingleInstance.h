#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class LocalListener;
class QLocalSocket;

// One running copy per desktop login. The first process listens on a local socket in the user's
// runtime folder (mode 0700, ours, named after the display), else in a folder of our own
// (PrivateFolder::runtime); with neither, it runs unguarded. A later one connects and asks it to
// come forward; only peers of our own user are heard. A socket left behind by a copy that died is
// taken over; a file of another kind at that path is left alone. A peer is read for one short line at most and then let go, however much it
// sends and even when it sends nothing; the listener keeps listening through a flood of peers and
// a shortage of descriptors (LocalListener). Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the socket's file name stem ("vorlin").
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First = 1, // this copy listens from now on
        Another,   // another copy runs and has been asked to come forward (a flood of peers
                   // holding it may keep it from hearing the request)
        Unguarded, // neither listening nor reaching another copy worked, or no private folder
    };
    Claim claim();
    // Empty when no private folder was found.
    QString socketPath() const { return m_socketPath; }

    // Hands the claim to a successor: stops listening (removing the socket) so that the copy
    // startSuccessor starts finds nobody and takes the claim, then starts it. When it did not
    // start (false), the claim is taken again. Without a claim, only starts it.
    bool handOver(const std::function<bool()>& startSuccessor);

    // The running program's instance, for the relaunch; none unless the entry installs one.
    static SingleInstance* application();
    static void setApplication(SingleInstance* instance);

    // What a later copy sends.
    static constexpr const char* ActivateMessage = "activate\n";
    // The longest line read from a peer, and how long a peer may take to send it.
    static constexpr qint64 MaxLineBytes = 64;
    static constexpr int PeerTimeoutMs = 5000;

Q_SIGNALS:
    // A later copy asked this one to come forward.
    void activationRequested();

private:
    bool askRunningCopy() const;
    void takePeer(QLocalSocket* socket);
    void readLine(QLocalSocket* socket);

    QString m_socketPath;
    std::unique_ptr<LocalListener> m_listener;
};
