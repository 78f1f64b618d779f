#include "platform/system/SingleInstance.h"

#include "platform/system/LocalListener.h"
#include "support/FileModes.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

sockaddr_un addressOf(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(size_t(encoded.size()), sizeof address.sun_path);
    std::copy_n(encoded.begin(), std::min(size_t(encoded.size()), sizeof address.sun_path - 1), address.sun_path);
    return address;
}

// A socket file nobody listens on, as a copy that was killed leaves it.
void leaveDeadSocket(const QString& path)
{
    const sockaddr_un address = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Uses up the process's descriptors but `spare` while it lives: the limit is lowered to just
// above what is open, and the rest filled.
class DescriptorShortage {
public:
    explicit DescriptorShortage(int spare)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_limit);
        int highest = 0;
        for (int fd = 0; fd < 4096; ++fd) {
            if (::fcntl(fd, F_GETFD) != -1)
                highest = fd;
        }
        rlimit lowered = m_limit;
        lowered.rlim_cur = rlim_t(highest + 32);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_filled.push_back(fd);
        for (int i = 0; i < spare && !m_filled.empty(); ++i) {
            ::close(m_filled.back());
            m_filled.pop_back();
        }
    }
    ~DescriptorShortage()
    {
        for (const int fd : m_filled)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
    }

private:
    rlimit m_limit{};
    std::vector<int> m_filled;
};

QString uniqueName()
{
    return QStringLiteral("vorlin-test-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

} // namespace

TEST(SingleInstance, ALaterCopyAsksTheFirstToComeForward)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    EXPECT_EQ(QFile::permissions(first.socketPath()) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);

    // More launches than the copy holds peers at a time: every one of them is heard.
    for (int launch = 1; launch <= 10; ++launch) {
        SCOPED_TRACE(launch);
        SingleInstance later(name);
        EXPECT_EQ(later.claim(), SingleInstance::Claim::Another);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return activations == launch; }));
    }
}

// Without $XDG_RUNTIME_DIR: a folder of our own in the temporary folder, and none where another
// user has taken its name (and Qt's "runtime-<user>"), rather than a socket in the working folder,
// where another user's listener would answer for it.
TEST(SingleInstance, WithoutARuntimeFolderAFolderOfOurOwnOrNoneIsUsed)
{
    QTemporaryDir temporary(TestEnvironment::home() + QStringLiteral("/tmp-XXXXXX"));
    QTemporaryDir working(TestEnvironment::home() + QStringLiteral("/cwd-XXXXXX"));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const QString cwd = QDir::currentPath();
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    QDir::setCurrent(working.path());
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        tmpdir.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir);
        QDir::setCurrent(cwd);
    });
    const QString name = uniqueName();
    const QString own = temporary.filePath(QStringLiteral("vorlin-%1").arg(::geteuid()));
    {
        SingleInstance first(name);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
        EXPECT_EQ(QFileInfo(first.socketPath()).absolutePath(), own);
        EXPECT_EQ(FileModes::permissions(own), 0700);
        SingleInstance later(name);
        EXPECT_EQ(later.claim(), SingleInstance::Claim::Another);
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's folders takes root";
    ASSERT_TRUE(QDir(own).removeRecursively());
    const QString userName = qEnvironmentVariable("USER", QStringLiteral("root"));
    for (const QString& planted : {own, temporary.filePath(QStringLiteral("runtime-root")),
                                   temporary.filePath(QStringLiteral("runtime-") + userName)}) {
        QDir().mkpath(planted);
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    }
    // Another user's listener where a path relative to the working folder would lead.
    LocalListener other;
    ASSERT_EQ(other.listen(name + QStringLiteral("-") + QString::fromLocal8Bit(qgetenv("DISPLAY")).remove(u':')
                           + QStringLiteral(".socket")),
              LocalListener::Listen::Listening);
    SingleInstance unguarded(name);
    EXPECT_EQ(unguarded.claim(), SingleInstance::Claim::Unguarded);
    EXPECT_TRUE(unguarded.socketPath().isEmpty());
}

// A socket whose mode let another user in (or a folder not ours): the peer is closed unheard.
TEST(LocalListener, APeerOfAnotherUserIsClosedUnannounced)
{
    QTemporaryDir folder(TestEnvironment::home() + QStringLiteral("/peer-XXXXXX"));
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    const QString path = folder.filePath(QStringLiteral("open.socket"));
    LocalListener listener;
    ASSERT_EQ(listener.listen(path), LocalListener::Listen::Listening);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    int announced = 0;
    QObject::connect(&listener, &LocalListener::peerConnected, [&](QLocalSocket* socket) {
        ++announced;
        socket->deleteLater();
    });
    // Connects, says its line and waits for the end: 0 when it was closed, else why not.
    const auto peer = [](void*) -> int {
        ::alarm(60);
        const sockaddr_un address = [] {
            sockaddr_un made{};
            made.sun_family = AF_UNIX;
            std::memcpy(made.sun_path, "open.socket", sizeof "open.socket");
            return made;
        }();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return 3;
        if (::write(fd, "activate\n", 9) != 9)
            return 4;
        char byte;
        return ::read(fd, &byte, 1) <= 0 ? 0 : 5;
    };
    const std::optional<pid_t> child = FileModes::startAsOtherUser(folder.path(), peer, nullptr);
    if (!child)
        GTEST_SKIP() << "becoming another user takes root";
    std::optional<int> code;
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return (code = FileModes::exitCode(*child)).has_value(); }));
    EXPECT_EQ(code, 0) << "3: no connection, 4: no write, 5: not closed";
    EXPECT_EQ(announced, 0);
}

TEST(SingleInstance, ASocketLeftByACopyThatDiedIsTakenOverAndAnotherFileLeftAlone)
{
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
        SingleInstance::Claim claim;
        bool fileKept; // the file found there is still there, as it was
    };
    const Case cases[] = {
        {"a dead copy's socket", leaveDeadSocket, SingleInstance::Claim::First, false},
        {"a file", [](const QString& path) { writeFile(path, "notes"); }, SingleInstance::Claim::Unguarded, true},
        {"a link to a file",
         [](const QString& path) {
             writeFile(path + ".target", "notes");
             ASSERT_TRUE(QFile::link(path + ".target", path));
         },
         SingleInstance::Claim::Unguarded, true},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, SingleInstance::Claim::Unguarded, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = uniqueName();
        SingleInstance first(name);
        c.make(first.socketPath());
        const QFileInfo before(first.socketPath());
        EXPECT_EQ(first.claim(), c.claim);
        const QFileInfo after(first.socketPath());
        if (c.fileKept) {
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(after.isDir(), before.isDir());
            EXPECT_EQ(after.size(), before.size());
        } else {
            SingleInstance second(name);
            EXPECT_EQ(second.claim(), SingleInstance::Claim::Another);
        }
        QFile::remove(first.socketPath() + ".target");
        QFile::remove(first.socketPath());
        QDir().rmdir(first.socketPath());
    }
}

// The listener in a process whose descriptors ran out: the peer waits until one is free, and a
// later copy still finds the first (Qt's own server closed for good on the first failed accept
// and removed its socket, so the next copy started as a second one).
TEST(SingleInstance, ACopyOutOfDescriptorsKeepsListening)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);

    QLocalSocket peer;
    {
        DescriptorShortage shortage(1); // the peer's own
        peer.connectToServer(first.socketPath());
        ASSERT_TRUE(peer.waitForConnected(60000));
        peer.write(SingleInstance::ActivateMessage);
        peer.flush();
        // Long enough for accept() to fail several times.
        TestEnvironment::spin(std::chrono::milliseconds(4 * LocalListener::AcceptRetryMs));
        EXPECT_EQ(activations, 0) << "nothing could be accepted";
    }
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return activations == 1; })) << "the waiting peer is taken";
    EXPECT_TRUE(QFileInfo(first.socketPath()).exists());
    SingleInstance later(name);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::Another);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return activations == 2; }));
}

// Silent peers by the dozen: the copy holds a few at a time and lets the others go at once, and
// a later copy still finds it.
TEST(SingleInstance, AFloodOfPeersIsBoundedAndALaterCopyStillFindsTheFirst)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);

    constexpr int floodSize = 40;
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    for (int i = 0; i < floodSize; ++i) {
        flood.push_back(std::make_unique<QLocalSocket>());
        flood.back()->connectToServer(first.socketPath());
    }
    const auto count = [&](QLocalSocket::LocalSocketState state) {
        return int(std::count_if(flood.begin(), flood.end(), [state](const auto& peer) { return peer->state() == state; }));
    };
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return count(QLocalSocket::UnconnectedState) >= floodSize - LocalListener::MaxPeers; }));
    EXPECT_LT(clock.elapsed(), SingleInstance::PeerTimeoutMs) << "refused at once, not let go by the time-out";
    EXPECT_EQ(count(QLocalSocket::ConnectedState), LocalListener::MaxPeers);
    SingleInstance later(name);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::Another);
    EXPECT_TRUE(QFileInfo(first.socketPath()).exists());

    flood.clear(); // the peers leave; the next request is heard
    SingleInstance afterwards(name);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        return afterwards.claim() == SingleInstance::Claim::Another && activations >= 1;
    }));
}

// Peers waiting by the dozen are taken a few per turn of the event loop, so that peers that keep
// coming cannot hold the thread in the listener for as long as they come; all are taken in the end.
TEST(LocalListener, TakesWaitingPeersAFewPerTurnOfTheEventLoop)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("peers.socket"));
    LocalListener listener;
    ASSERT_EQ(listener.listen(path), LocalListener::Listen::Listening);
    int taken = 0;
    QObject::connect(&listener, &LocalListener::peerConnected, [&](QLocalSocket* socket) {
        ++taken;
        delete socket; // its place is free at once, so that none is refused
    });

    constexpr int waiting = 40;
    const sockaddr_un address = addressOf(path);
    std::vector<int> peers;
    for (int i = 0; i < waiting; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        peers.push_back(fd);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        QCoreApplication::processEvents();
        return taken > 0;
    }));
    EXPECT_LT(taken, waiting) << "all taken in one turn";
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return taken == waiting; }));
    for (const int fd : peers)
        ::close(fd);
}

TEST(SingleInstance, APeerIsReadForOneShortLineAtMostAndLetGo)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);

    struct Case {
        const char* what;
        QList<QByteArray> writes;
        int activations;
    };
    const QByteArray flood(8 << 20, 'a');
    const Case cases[] = {
        {"a line", {"activate\n"}, 1},
        {"a line in two parts", {"activ", "ate\n"}, 1},
        {"a line with more after it", {"activate\nactivate\n" + flood}, 1},
        {"another line", {"come forward\n"}, 0},
        {"no line end in megabytes", {flood}, 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        activations = 0;
        QLocalSocket peer;
        peer.connectToServer(first.socketPath());
        ASSERT_TRUE(peer.waitForConnected(60000));
        for (const QByteArray& bytes : c.writes) {
            peer.write(bytes);
            peer.flush();
            TestEnvironment::spin(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }))
            << "the copy lets the peer go";
        TestEnvironment::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(activations, c.activations);
    }
}

TEST(SingleInstance, HandingOverFreesTheClaimForTheSuccessorOrTakesItBack)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    EXPECT_FALSE(first.handOver([] { return false; })) << "a successor that did not start";
    SingleInstance blocked(name);
    EXPECT_EQ(blocked.claim(), SingleInstance::Claim::Another) << "the claim is taken back";

    SingleInstance successor(name);
    std::optional<SingleInstance::Claim> successorClaim;
    EXPECT_TRUE(first.handOver([&] {
        successorClaim = successor.claim();
        return true;
    }));
    EXPECT_EQ(successorClaim, SingleInstance::Claim::First);
    int activations = 0;
    QObject::connect(&successor, &SingleInstance::activationRequested, [&] { ++activations; });
    SingleInstance later(name);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::Another);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return activations == 1; }));
}
