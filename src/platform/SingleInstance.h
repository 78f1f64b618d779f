#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running copy per desktop login. The first process listens on a local socket in the user's
// runtime folder (mode 0700, named after the display); a later one connects and asks it to come
// forward. A socket left behind by a copy that died is taken over. Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the socket's file name stem ("vorlin").
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First = 1, // this copy listens from now on
        Another,   // another copy runs and has been asked to come forward
        Unguarded, // neither listening nor reaching another copy worked
    };
    Claim claim();
    QString socketPath() const { return m_socketPath; }

    // What a later copy sends.
    static constexpr const char* ActivateMessage = "activate\n";

Q_SIGNALS:
    // A later copy asked this one to come forward.
    void activationRequested();

private:
    bool askRunningCopy() const;
    void acceptConnections();

    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
};
