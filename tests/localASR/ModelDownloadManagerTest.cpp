// Downloads against a loopback server: progress, the stored path and every refusal.
#include "localASR/AvailableModelsManager.h"
#include "localASR/ModelDownloadError.h"
#include "localASR/ModelDownloadManager.h"
#include "localASR/ModelPathManager.h"
#include "platform/store/AppPaths.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// Runs downloads against servers inside the test process and checks what reaches the caller, the
// model folder, the settings and the server. The fixture's HTTP server answers from m_bodies and
// logs each hit in m_requests, while model() takes its digests from the same map, so a test must
// fill m_bodies before it builds a model. download() starts a transfer and waits for its
// completion; tests about callbacks that arrive at once, or later, call downloadModel() directly.
// Broken or endless responses come from a raw QTcpServer, with only the file's url pointed at it.
const QString ModelPathKey = QStringLiteral("/vorlin/local_asr/model_path");

// googletest builds a new fixture for each test, so bodies, requests and server start fresh.
// Settings and the disk outlive it, which is why SetUp clears the key and picks a new id.
class ModelDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server shares the test's thread, so it answers only while events are being
        // processed, as in waitUntil() or spin().
        m_server.route(QStringLiteral("/files/<arg>"), [this](const QString& name) {
            // Noted before the lookup, so a name that ends in 404 counts as a request too.
            m_requests << name;
            if (!m_bodies.contains(name))
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            return QHttpServerResponse(QByteArray("application/octet-stream"), m_bodies.value(name));
        });
        // Without a port argument the system picks a free one, and 0 means listening failed. A
        // fatal assertion in SetUp keeps the test body from running.
        m_port = m_server.listen(QHostAddress::LocalHost);
        ASSERT_NE(m_port, 0);
        // Later checks read a missing key as "no path was stored", so a path from an earlier test
        // has to go first.
        SettingsManager::set(std::nullopt, ModelPathKey);
        // Static, so it counts on across the fixtures of one process: download-1, download-2 and
        // so on, a separate model folder for each test.
        static int counter = 0;
        m_id = QStringLiteral("download-%1").arg(++counter);
    }

    // Plain http is accepted for this loopback host; the failure cases below expect the same
    // scheme to be refused for another host.
    QString url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/files/%2").arg(m_port).arg(name); }

    // A model of the named files, each with the digest of the body the server holds for it.
    AvailableModel model(const QStringList& names) const
    {
        // Must lead to the same directory as folder(), since the tests look there for what the
        // manager wrote through this path.
        AvailableModel m{.id = m_id, .name = m_id, .installPath = QStringLiteral("~/Library/Application Support/vorlin/models/") + m_id};
        for (const QString& name : names) {
            // A name absent from m_bodies yields the digest of zero bytes, still 64 hex digits.
            // Such a file therefore counts as having a checksum and gets as far as its request,
            // which is how the 404 case works.
            const QByteArray digest = QCryptographicHash::hash(m_bodies.value(name), QCryptographicHash::Sha256).toHex();
            m.files.push_back(ModelFile{.name = name, .url = url(name), .required = true, .sha256 = QString::fromLatin1(digest)});
        }
        return m;
    }

    QString folder() const { return ModelPathManager::modelsRootDirectory() + QLatin1Char('/') + m_id; }

    // Starts a download and waits for its completion.
    Result<QString> download(ModelDownloadManager& manager, const AvailableModel& m, std::vector<double>* progress = nullptr)
    {
        std::optional<Result<QString>> result;
        // The wrapper is always a callable progress handler, even when the test passed no vector;
        // direct calls elsewhere pass nullptr instead.
        manager.downloadModel(
            m, [progress](double f) { if (progress) progress->push_back(f); },
            [&](const Result<QString>& r) {
                // Together with the extra 20 ms of event processing below, this catches a second
                // completion that comes just after the first.
                EXPECT_FALSE(result.has_value()) << "completion called twice";
                result = r;
            });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return result.has_value(); }));
        TestEnvironment::spin(std::chrono::milliseconds(20)); // nothing more arrives
        // After a timeout the caller gets an ordinary failed result, so its ok() checks report the
        // problem instead of reading an empty optional.
        return result.value_or(Result<QString>(Error{.description = QStringLiteral("no completion")}));
    }

    // Hidden files are listed so that a leftover partial file with a leading dot would show up
    // too. QDir sorts by name by default, which fixes the order the tests compare with, and a
    // folder that doesn't exist gives an empty list.
    QStringList folderEntries() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }

    QHttpServer m_server;
    quint16 m_port = 0;
    // File name to body. The route reads it when a request arrives, model() when it is called, so
    // changing a body in between makes the digest wrong.
    QHash<QString, QByteArray> m_bodies;
    // In order of arrival; the redirect route adds its hops as "where/name".
    QStringList m_requests;
    QString m_id;
};

} // namespace

TEST_F(ModelDownloadTest, DownloadsEveryFileAndStoresTheModelPath)
{
    m_bodies = {{QStringLiteral("model.onnx"), QByteArray(300000, 'm')}, {QStringLiteral("tokens.json"), QByteArray("[\"a\"]")}};
    // An older tokens.json is put in place first, so the download has to replace an existing file
    // and not merely create one.
    QDir().mkpath(folder());
    QFile old(folder() + QStringLiteral("/tokens.json"));
    old.open(QIODevice::WriteOnly);
    old.write("old contents");
    old.close();

    ModelDownloadManager manager;
    std::vector<double> progress;
    const auto result = download(manager, model({QStringLiteral("model.onnx"), QStringLiteral("tokens.json")}), &progress);
    ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
    // The result is the path of model.onnx within the folder, and the very same text must be in
    // the settings.
    EXPECT_EQ(result.value(), folder() + QStringLiteral("/model.onnx"));
    EXPECT_EQ(SettingsManager::defaults().string(ModelPathKey), result.value());
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("model.onnx"), QStringLiteral("tokens.json")}));
    QFile tokens(folder() + QStringLiteral("/tokens.json"));
    tokens.open(QIODevice::ReadOnly);
    EXPECT_EQ(tokens.readAll(), QByteArray("[\"a\"]")); // replaced

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 1.0);
    EXPECT_EQ(progress.back(), 1.0);
    // Each of the two files counts for half, whatever its size: finishing the first gives exactly
    // 0.5. Weighed by bytes it would be 300000 of 300005, about 0.99998, and 0.5 need never
    // appear.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 0.5), progress.end());
    EXPECT_FALSE(manager.isDownloading());
}

TEST_F(ModelDownloadTest, OneDownloadAtATime)
{
    m_bodies = {{QStringLiteral("model.onnx"), QByteArray(1000, 'm')}};
    ModelDownloadManager manager;
    std::optional<Result<QString>> first;
    manager.downloadModel(model({QStringLiteral("model.onnx")}), nullptr, [&](const Result<QString>& r) { first = r; });
    std::optional<Result<QString>> second;
    // No events are processed between the two calls, so the first download can't have finished.
    // The second must be refused before the call returns, and the first must still succeed
    // afterwards.
    manager.downloadModel(model({QStringLiteral("model.onnx")}), nullptr, [&](const Result<QString>& r) { second = r; });
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->error().description, QStringLiteral("已有下载任务正在进行"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->ok());
}

TEST_F(ModelDownloadTest, AModelWithoutFilesCompletesLater)
{
    ModelDownloadManager manager;
    std::optional<Result<QString>> result;
    manager.downloadModel(model({}), nullptr, [&](const Result<QString>& r) { result = r; });
    // Even with nothing to fetch, success is reported from the event loop and not from inside
    // downloadModel(). Refusals behave differently: their callback runs before the call returns.
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return result.has_value(); }));
    // The path is made from the folder and the fixed name model.onnx, although this model lists no
    // such file.
    EXPECT_EQ(result->value(), folder() + QStringLiteral("/model.onnx"));
}

TEST_F(ModelDownloadTest, FailuresLeaveNoFileAndNoSetting)
{
    // tokens.json is left out on purpose, so the server answers 404 for it.
    m_bodies = {{QStringLiteral("model.onnx"), QByteArray("model bytes")}};
    const QByteArray goodHash = QCryptographicHash::hash("model bytes", QCryptographicHash::Sha256).toHex();
    AvailableModel notFound = model({QStringLiteral("model.onnx"), QStringLiteral("tokens.json")});
    AvailableModel badAddress = model({QStringLiteral("model.onnx"), QStringLiteral("tokens.json")});
    // Only the second file is bad. The expected folder still holds model.onnx, so files are
    // fetched in order and an address is judged when its turn comes.
    badAddress.files[1].url = QStringLiteral("http://example.com/tokens.json");
    AvailableModel wrongHash = model({QStringLiteral("model.onnx")});
    // It has the length and form of a digest, so the model isn't refused for lacking one and the
    // comparison with the received bytes has to fail.
    wrongHash.files[0].sha256 = QString(64, QLatin1Char('0'));

    // `files` is what may remain in the folder: a file that was completed before the failure
    // stays, the failing one leaves nothing.
    struct Case { const char* name; AvailableModel model; QString description; QStringList files; };
    const std::vector<Case> cases = {
        {"404", notFound, QStringLiteral("下载失败: HTTP 404 (tokens.json)"), {QStringLiteral("model.onnx")}},
        {"http elsewhere", badAddress, QStringLiteral("无效的下载地址: http://example.com/tokens.json"), {QStringLiteral("model.onnx")}},
        {"checksum", wrongHash, QStringLiteral("下载失败: 文件校验失败: model.onnx"), {}},
    };
    for (const Case& c : cases) {
        // The cases share one id and thus one folder, so what an earlier case left would spoil the
        // next listing.
        QDir(folder()).removeRecursively();
        ModelDownloadManager manager;
        const auto result = download(manager, c.model);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().description, c.description) << c.name;
        EXPECT_EQ(folderEntries(), c.files) << c.name;
        // One finished file isn't enough: the path is stored only when the whole model has
        // arrived.
        EXPECT_FALSE(SettingsManager::defaults().contains(ModelPathKey)) << c.name;
        EXPECT_FALSE(manager.isDownloading()) << c.name;
    }

    // The same id and folder work again after the failures, this time with the digest checked
    // against one computed apart from model().
    AvailableModel rightHash = model({QStringLiteral("model.onnx")});
    EXPECT_EQ(rightHash.files[0].sha256, QString::fromLatin1(goodHash));
    ModelDownloadManager manager;
    EXPECT_TRUE(download(manager, rightHash).ok());
}

// A redirect is followed only to an address a download may use, and a refused one says why.
TEST_F(ModelDownloadTest, RedirectsAreFollowedOnlyToAllowedAddresses)
{
    m_bodies = {{QStringLiteral("model.onnx"), QByteArray("model bytes")}};
    // "here" points back to this server's /files/ route, "away" to a plain http address on another
    // host.
    m_server.route(QStringLiteral("/to/<arg>/<arg>"), [this](const QString& where, const QString& name) {
        m_requests << where + QLatin1Char('/') + name;
        QHttpServerResponse response(QHttpServerResponder::StatusCode::Found);
        response.setHeader("Location", where == QLatin1String("here") ? url(name).toUtf8()
                                                                       : "http://example.com/files/" + name.toUtf8());
        return response;
    });
    struct Case {
        const char* where;
        std::optional<QString> error; // none: downloaded
    };
    const Case cases[] = {
        {"here", std::nullopt},
        {"away", QStringLiteral("下载失败: 已拒绝重定向: 目标 http://example.com 不是 HTTPS 地址 (model.onnx)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QDir(folder()).removeRecursively();
        // Emptied for each case, so the list compared below holds just this case's hops.
        m_requests.clear();
        AvailableModel m = model({QStringLiteral("model.onnx")});
        // Only the address changes. The digest is still that of model.onnx's body, so the bytes
        // after the redirect are what gets verified.
        m.files[0].url = QStringLiteral("http://127.0.0.1:%1/to/%2/model.onnx").arg(m_port).arg(QLatin1String(c.where));
        LogCapture log;
        ModelDownloadManager manager;
        const auto result = download(manager, m);
        if (!c.error) {
            ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
            // Two entries in this order show that the redirect was requested first and then
            // followed to the file itself.
            EXPECT_EQ(m_requests, (QStringList{QStringLiteral("here/model.onnx"), QStringLiteral("model.onnx")}));
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().description, *c.error);
        EXPECT_TRUE(folderEntries().isEmpty());
        const QString lines = log.text();
        // Logged exactly once and with a single prefix; the next check would catch an error text
        // wrapped a second time.
        EXPECT_EQ(lines.count(QStringLiteral("[ModelDownload] ❌ 下载失败: 已拒绝重定向: ")), 1) << lines.toStdString();
        EXPECT_FALSE(lines.contains(QStringLiteral("下载失败: 下载失败")));
    }
}

TEST_F(ModelDownloadTest, NamesAndFoldersMustStayInsideTheModelsRoot)
{
    // From the model's own folder, "../x" leads to x directly in the models root, the file looked
    // for at the end. m_bodies is empty here, but the digests aren't, so a missing checksum can't
    // be the reason for refusal.
    AvailableModel escaping = model({QStringLiteral("../x")});
    AvailableModel outside = model({QStringLiteral("model.onnx")});
    outside.installPath = TestEnvironment::home() + QStringLiteral("/elsewhere");
    AvailableModel root = model({QStringLiteral("model.onnx")});
    // It begins with the root's own text, so comparing prefixes isn't enough. Resolved,
    // models/../.. is Application Support, and adding vorlin gives the parent of the models root.
    root.installPath = QStringLiteral("~/Library/Application Support/vorlin/models/../../vorlin");
    for (const AvailableModel& m : {escaping, outside, root}) {
        ModelDownloadManager manager;
        std::optional<Result<QString>> result;
        manager.downloadModel(m, nullptr, [&](const Result<QString>& r) { result = r; });
        ASSERT_TRUE(result.has_value()); // refused at once
        EXPECT_EQ(result->error().code, int(ModelDownloadError::Code::DownloadFailed));
    }
    // The refusals must come before any network or disk work: no request, no file, no folder.
    EXPECT_TRUE(m_requests.isEmpty());
    EXPECT_FALSE(QFile::exists(ModelPathManager::modelsRootDirectory() + QStringLiteral("/x")));
    EXPECT_FALSE(QDir(TestEnvironment::home() + QStringLiteral("/elsewhere")).exists());
}

// A server that promises 1000 bytes and sends 10; then it hangs up, or it stalls.
TEST_F(ModelDownloadTest, AnInterruptedDownloadLeavesNoHalfFile)
{
    // Declared before the server, as is the counter, so both outlive the lambdas that refer to
    // them.
    bool hangUp = true;
    int served = 0;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &hangUp, &served] {
            socket->readAll();
            // Counts the requests answered, which tells the second half of the test when its own
            // transfer has begun.
            ++served;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
            socket->flush();
            // disconnectFromHost() closes only after pending data is written, so the client does
            // get its 10 bytes before the connection ends.
            if (hangUp)
                socket->disconnectFromHost();
        });
    });
    AvailableModel m = model({QStringLiteral("model.onnx")});
    m.files[0].url = QStringLiteral("http://127.0.0.1:%1/model.onnx").arg(server.serverPort());
    {
        ModelDownloadManager manager;
        std::vector<double> progress;
        const auto result = download(manager, m, &progress);
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(SettingsManager::defaults().contains(ModelPathKey));
        // With 10 of 1000 bytes received, a progress of 1.0 would announce a file that never came.
        for (double f : progress)
            EXPECT_LT(f, 1.0);
    }

    // Destroyed while the transfer stalls: the partial file goes and nothing calls back.
    hangUp = false;
    bool calledBack = false;
    {
        // The inner scope ends while the connection is still open, so it is the manager's
        // destructor that has to drop the transfer and its partial file.
        ModelDownloadManager manager;
        manager.downloadModel(m, nullptr, [&](const Result<QString>&) { calledBack = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return served == 2; }));
        TestEnvironment::spin(std::chrono::milliseconds(50)); // the first bytes arrive
    }
    // Events run once more while calledBack is still alive, so a callback left in the queue would
    // be seen.
    TestEnvironment::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(calledBack);
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(QLatin1Char(',')).toStdString();
}

// A model with a file the catalogue gives no digest for is refused before anything is fetched;
// the shipped catalogue's entry, whose files are not hosted yet, is such a model.
TEST_F(ModelDownloadTest, AFileWithoutAChecksumIsRefusedAtOnce)
{
    m_bodies = {{QStringLiteral("model.onnx"), QByteArray("model bytes")}, {QStringLiteral("tokens.json"), QByteArray("[]")}};
    AvailableModel unchecked = model({QStringLiteral("model.onnx"), QStringLiteral("tokens.json")});
    // Only the second file lacks its digest, yet the first must not be fetched either: the whole
    // list is checked up front.
    unchecked.files[1].sha256.clear();
    const auto shipped =
        AvailableModelsManager::loadFromFile(AppPaths::resourcePath(QStringLiteral("localASR/available_models.json")));
    // Fatal, because the table below takes front() of the catalogue.
    ASSERT_TRUE(shipped && !shipped->empty());

    struct Case {
        AvailableModel model;
        QString description;
    };
    const Case cases[] = {
        {unchecked, QStringLiteral("下载失败: 文件缺少校验值: tokens.json")},
        {shipped->front(), QStringLiteral("下载失败: 文件缺少校验值: ") + shipped->front().files.front().name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.id.toStdString());
        LogCapture log;
        ModelDownloadManager manager;
        std::optional<Result<QString>> result;
        // Called directly and not through download(), which waits and so couldn't show that the
        // answer came before the call returned.
        manager.downloadModel(c.model, nullptr, [&](const Result<QString>& r) { result = r; });
        ASSERT_TRUE(result.has_value()); // refused at once
        EXPECT_EQ(result->error().description, c.description);
        EXPECT_TRUE(log.text().contains(QStringLiteral("[ModelDownload] 文件缺少校验值: "))) << log.text().toStdString();
        // The refusal also comes before the model's folder is created.
        EXPECT_FALSE(QDir(c.model.expandedInstallPath()).exists());
        EXPECT_FALSE(manager.isDownloading());
    }
    EXPECT_TRUE(m_requests.isEmpty());
}

// A server that keeps sending past the file's catalogued size, announcing a length beyond it or
// none: the transfer is stopped, nothing is kept and the path is not stored.
TEST_F(ModelDownloadTest, ATransferRunningPastTheCataloguedSizeIsStopped)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray head;
    int closed = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        // Counts connections that ended. The socket is deleted later because it is still emitting
        // this signal.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [&closed, socket] {
            ++closed;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &head] {
            socket->readAll();
            socket->write(head);
            socket->write(QByteArray(64 * 1024, 'x'));
        });
        // Endless: another 64 KiB whenever the last went out.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            // Writing only once the buffer is empty keeps the server's memory small while the
            // stream never ends by itself.
            if (socket->bytesToWrite() == 0)
                socket->write(QByteArray(64 * 1024, 'x'));
        });
    });
    // The first head announces far more than the catalogue allows. The second gives no length, so
    // the body would last until the connection closes and the excess shows only by counting
    // received bytes.
    const QByteArray heads[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n",
        "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
    };
    for (const QByteArray& h : heads) {
        SCOPED_TRACE(h.toStdString());
        head = h;
        // The counter runs on through both cases, so each compares with its own starting value.
        const int closedBefore = closed;
        AvailableModel m = model({QStringLiteral("model.onnx")});
        m.files[0].url = QStringLiteral("http://127.0.0.1:%1/model.onnx").arg(server.serverPort());
        // Eight blocks of 64 KiB already make 0.5 MiB, so the endless stream soon runs past this
        // size.
        m.files[0].sizeMb = 0.5;
        ModelDownloadManager manager;
        const auto result = download(manager, m);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().description, QStringLiteral("下载失败: 文件大小超出声明: model.onnx"));
        EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(SettingsManager::defaults().contains(ModelPathKey));
        // The manager is still alive here, so the close must come from stopping the transfer and
        // not from its destructor. The server notices it only while events are processed.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return closed > closedBefore; }));
    }
}
