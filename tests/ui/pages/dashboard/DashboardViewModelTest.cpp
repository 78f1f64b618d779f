/*
 * Runs the dashboard's view model against a local API server together with the process-wide user
 * record, settings, configuration and notification centre, and checks what the page would show.
 * setupView() or startRefresh() fetches the user record; a success fills the cache and the
 * displayed total, and a failure posts a logout or a network-error notification. The shared
 * objects outlive a model, so the fixture resets the user and the token before a test, and tests
 * that loop over sign-ins set them again. Replies arrive asynchronously, so tests wait for the
 * refresh flag, for logged replies or for arrived requests before they check.
 */
#include "ui/pages/dashboard/DashboardViewModel.h"
#include "util/CertificateTrouble.h"

#include "achievement/AchievementPrinters.h"
#include "achievement/AchievementService.h"
#include "services/UserManager.h"
#include "shortcut/SharedHotkeyRegistry.h"
#include "support/ApiTestFixture.h"
#include "support/ConfiguredWebSite.h"
#include "support/NotificationRecorder.h"
#include "support/TestTls.h"
#include "support/UrlCatcher.h"
#include "ui/pages/dashboard/FormattedWordCount.h"
#include "ui/pages/login/LoginViewModel.h"
#include "util/NotificationNames.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSslServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

const QString kUserPath = QStringLiteral("auth/mev2");
// Fixed and in UTC, so results that depend on the time do not vary with the day or the machine.
const QDateTime kNow = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);

// The smallest answer the tests count as success: code 0 with an id and the word total.
QByteArray userReply(quint64 total)
{
    return QStringLiteral(R"({"code":0,"data":{"id":"u1","generate_words_total":%1}})").arg(total).toUtf8();
}


class DashboardViewModelTest : public ApiTestFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the lines after it write to the settings.
        // UserManager is shared by the whole process, so a record cached by an earlier test has to
        // go.
        ApiTestFixture::SetUp();
        UserManager::shared().setUserInfoV2(std::nullopt);
        settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
        settings().setString(UserManager::PhoneKey, QStringLiteral("13800138000"));
    }

    DashboardViewModel::Dependencies dependencies()
    {
        // Starts from the real dependencies and replaces just the clock and the tutorial window;
        // the rest works as in the application.
        auto dependencies = DashboardViewModel::Dependencies::standard();
        dependencies.now = [] { return kNow; };
        dependencies.showTutorial = [this](bool showNeverAgainButton) { tutorials.append(showNeverAgainButton); };
        return dependencies;
    }

    void replyWith(const QByteArray& body, int status = 200)
    {
        server().setReply("GET", kUserPath, FakeApiServer::json(body, status));
    }
    // Sets a reply that is held back for the given time. It replaces the previous reply for the
    // path, so a request meant for the earlier one must have arrived before this is called.
    static void replyLater(FakeApiServer& server, const QByteArray& body, std::chrono::milliseconds delay)
    {
        FakeApiServer::Reply reply = FakeApiServer::json(body);
        reply.fault = FakeApiServer::Fault::Delay;
        reply.delay = delay;
        server.setReply("GET", kUserPath, reply);
    }

    // Waits until the client has logged that many replies of the user record since the log had
    // that size, then lets their completions reach the main thread.
    void waitForReplies(int count, qsizetype logStart = 0)
    {
        // Counts from logStart, so replies logged in an earlier round of a loop are not taken for
        // new ones.
        EXPECT_TRUE(waitUntil([&] { return log().mid(logStart).count(QStringLiteral("API响应: GET ")) >= count; }));
        TestEnvironment::spin(50ms);
    }

    // The server answers each request as set when it arrives.
    void waitForRequests(int count)
    {
        // Tests call this between two setReply() calls, to make sure the older request got the
        // older reply.
        EXPECT_TRUE(waitUntil([&] { return server().requests(kUserPath).size() >= count; }));
    }

    static void waitForRefresh(DashboardViewModel& model)
    {
        // The flag drops when the newest refresh ends, whether it succeeded or failed; the caller
        // checks which.
        EXPECT_TRUE(waitUntil([&] { return !model.isRefreshing(); }));
    }

    QList<bool> tutorials;
};

} // namespace

TEST_F(DashboardViewModelTest, TheFirstAppearanceShowsTheStoredRecordsThenTheFetchedTotal)
{
    // Echo is recorded although the total will be far below it, to show that records and total are
    // kept apart.
    AchievementService::shared().saveUnlockRecords({{.level = AchievementLevel::Echo, .totalWords = 1000000}});
    replyWith(userReply(12000));
    DashboardViewModel model(dependencies());
    EXPECT_EQ(model.achievementProgress(), AchievementService::makeProgress(0, AchievementService::shared().loadUnlockRecords()));
    // The title follows the total, which is 0 until a user record is known, and not the stored
    // Echo.
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("尚未解锁"));

    model.setupView();
    EXPECT_TRUE(model.isRefreshing());
    EXPECT_FALSE(settings().contains(AchievementService::InitializedKey)) << "no sync without a record";
    waitForRefresh(model);
    EXPECT_EQ(server().requests(kUserPath).size(), 1);
    EXPECT_EQ(server().requests(kUserPath).value(0).header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(model.wordsTotal(), 12000u);
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("成章"));
    // 12,000 words reach the first four levels; with the stored Echo that makes five.
    EXPECT_EQ(model.achievementProgress().unlockedLevels.size(), 5) << "four recorded silently beside echo";
    EXPECT_EQ(UserManager::shared().userInfoV2().value().generatewords_total, 12000u);
    EXPECT_TRUE(log().contains(QStringLiteral("DashboardView onAppear")));

    // The coordinator's next sync finds nothing to celebrate: the dashboard saw it first.
    const AchievementSyncResult coordinator = AchievementService::shared().syncProgress(12000, true, kNow);
    EXPECT_TRUE(coordinator.newlyUnlockedLevels.isEmpty());
    EXPECT_EQ(coordinator.celebratableLevel, std::nullopt);
    // With the service marked as initialized, a level gained later could be celebrated; the sync
    // after the rise to 30,000 must still find it already recorded.
    settings().setBool(AchievementService::InitializedKey, true);
    replyWith(userReply(30000));
    model.startRefresh();
    waitForRefresh(model);
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("成册"));
    EXPECT_EQ(AchievementService::shared().syncProgress(30000, true, kNow).celebratableLevel, std::nullopt);
}

TEST_F(DashboardViewModelTest, ARefusedLoginSignsOutOnceWithoutALoop)
{
    struct Case {
        QByteArray body;
        int status;
    };
    // A refusal may come as a code in the body or as the HTTP status, and either is enough. In the
    // last case the body is a good record, but status 401 still counts as a refusal and the 12,000
    // are not shown.
    const Case cases[] = {
        {R"({"code":401,"msg":"expired"})", 200},
        {R"({"code":403,"msg":"forbidden"})", 200},
        {R"({"code":401,"msg":5,"message":"expired"})", 200}, // the server's error record
        {R"({"code":403,"msg":5,"message":"forbidden"})", 500},
        {"Unauthorized", 401},
        {R"({"code":500,"msg":"x"})", 403},
        {userReply(12000), 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " " + std::to_string(c.status));
        // The round before ended signed in with "tok-2" and 300 words, so requests, record and
        // token are set back.
        server().clearRequests();
        UserManager::shared().setUserInfoV2(std::nullopt);
        settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
        replyWith(c.body, c.status);
        // Made anew per round, so that the counts start at zero.
        NotificationRecorder notifications({NotificationNames::Logout, NotificationNames::NetworkError});
        const qsizetype logStart = log().size();
        DashboardViewModel model(dependencies());
        model.setupView();
        waitForReplies(1, logStart);
        waitForRefresh(model);
        EXPECT_EQ(notifications.count(NotificationNames::Logout), 1);
        EXPECT_EQ(notifications.count(NotificationNames::NetworkError), 0);
        EXPECT_FALSE(log().mid(logStart).contains(QStringLiteral("获取用户信息失败")));
        EXPECT_EQ(model.wordsTotal(), 0u);
        // Its own logout notification refreshed the page, which does not send the refused token again.
        TestEnvironment::spin(100ms);
        // Still the one request from setupView(): the refresh caused by the logout notification
        // must not ask again.
        EXPECT_EQ(server().requests(kUserPath).size(), 1);
        EXPECT_EQ(notifications.count(NotificationNames::Logout), 1);

        // A new login fetches again.
        settings().setString(UserManager::TokenKey, QStringLiteral("tok-2"));
        replyWith(userReply(300));
        // The model still listens since setupView(), and it starts the fetch while the
        // notification is being posted, so the wait below does not see an idle model.
        NotificationCenter::defaultCenter().post(NotificationNames::LoginSuccess);
        waitForRefresh(model);
        // An ASSERT, because the next line reads the second request.
        ASSERT_EQ(server().requests(kUserPath).size(), 2);
        EXPECT_EQ(server().requests(kUserPath).value(1).header("Authorization"), QByteArray("Bearer tok-2"));
        EXPECT_EQ(model.wordsTotal(), 300u);
    }
}

TEST_F(DashboardViewModelTest, WithoutATokenNothingIsFetched)
{
    AchievementService::shared().saveUnlockRecords({{.level = AchievementLevel::Page, .totalWords = 3000}});
    replyWith(R"({"code":401,"msg":"expired"})");
    // Stands in for the main window, which signs out on the notification.
    QObject mainWindow;
    // Bound to mainWindow as its context object, so the observer belongs to this test. Its
    // logout() is what removes the token here.
    NotificationCenter::defaultCenter().observe(NotificationNames::Logout, &mainWindow,
                                                [](const QVariantMap&) { UserManager::shared().logout(); });
    // 5,000 words are known before the page appears, so the first values come from the cache and
    // not from the server.
    UserManager::shared().setUserInfoV2(User{.generatewords_total = 5000});
    DashboardViewModel model(dependencies());
    model.setupView();
    EXPECT_EQ(model.wordsTotal(), 5000u) << "the cached record shows at once";
    waitForReplies(1);
    waitForRefresh(model);
    EXPECT_FALSE(settings().contains(UserManager::TokenKey));
    EXPECT_EQ(model.wordsTotal(), 0u);
    EXPECT_EQ(model.achievementProgress(), AchievementService::makeProgress(0, AchievementService::shared().loadUnlockRecords()));
    // 5,000 words reach the first three levels. Their records stay after the sign-out although the
    // total is back at 0.
    EXPECT_EQ(model.achievementProgress().unlockedLevels.size(), 3) << "the cached 5000 words were synced";
    model.startRefresh();
    // Without a token the refresh ends before it begins, so the flag does not even rise.
    EXPECT_FALSE(model.isRefreshing());
    TestEnvironment::spin(50ms);
    EXPECT_EQ(server().requests(kUserPath).size(), 1);
}

TEST_F(DashboardViewModelTest, OtherFailuresReportANetworkErrorAndKeepTheLogin)
{
    struct Case {
        const char* name;
        FakeApiServer::Reply reply;
        bool offline;
        QString logged;
    };
    // Each failure has its own log text, but the outcome is the same: one network-error
    // notification and no logout. Code 402 shows that a refusal is not just any code other than 0.
    const Case cases[] = {
        {"time-out", FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer), false,
         QStringLiteral("获取用户信息失败: 请求超时: 服务器响应时间超过60秒")},
        {"no connection", {}, true,
         QStringLiteral("获取用户信息失败: 网络请求失败: 未能连接到服务器 127.0.0.1，请检查网络连接，或稍后重试。")},
        {"server error", FakeApiServer::json(R"({"code":500,"msg":"busy"})", 500), false,
         QStringLiteral("获取用户信息失败: API错误: busy")},
        {"another code", FakeApiServer::json(R"({"code":402,"msg":"pay"})"), false, QStringLiteral("获取用户信息失败: API错误: pay")},
        {"garbage", FakeApiServer::json("<html>oops</html>", 500), false,
         QStringLiteral("获取用户信息失败: 网络请求失败: 未能读取数据，因为它的格式不正确。")},
    };
    // Stays cached through the rounds, since none of these failures may remove or replace it.
    UserManager::shared().setUserInfoV2(User{.generatewords_total = 1200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offline case uses an address that refuses connections, so its empty reply is never
        // sent.
        pointApiAt(c.offline ? refusingBaseUrl() : server().baseUrl());
        server().setReply("GET", kUserPath, c.reply);
        useClientTimeoutFor(c.reply);
        NotificationRecorder notifications({NotificationNames::Logout, NotificationNames::NetworkError});
        const qsizetype logStart = log().size();
        DashboardViewModel model(dependencies());
        model.setupView();
        // The notification marks the end of the fetch, and the flag must already be down by then.
        EXPECT_TRUE(waitUntil([&] { return notifications.count(NotificationNames::NetworkError) == 1; }));
        EXPECT_FALSE(model.isRefreshing());
        EXPECT_EQ(notifications.count(NotificationNames::Logout), 0);
        EXPECT_TRUE(log().mid(logStart).contains(QStringLiteral("[INFO] DashboardViewModel.cpp:")));
        EXPECT_TRUE(log().mid(logStart).contains(c.logged)) << log().mid(logStart).toStdString();
        EXPECT_EQ(settings().string(UserManager::TokenKey), QStringLiteral("tok"));
        EXPECT_EQ(model.wordsTotal(), 1200u) << "the cached record stays on show";
        EXPECT_EQ(UserManager::shared().userInfoV2().value().generatewords_total, 1200u);
    }
}

// A signed-in user whose requests all fail for a cause on this system reads it on the dashboard.
TEST_F(DashboardViewModelTest, ACertificateTroubleShowsAsTheConnectionNoticeUntilARefreshSucceeds)
{
    QString problem;
    // On failure the reason is written to problem, which the assertion prints.
    const std::optional<TestTls>& tls = TestTls::shared(&problem);
    ASSERT_TRUE(tls) << problem.toStdString();
    const std::optional<QSslCertificate>& future = TestTls::notYetValid(&problem);
    ASSERT_TRUE(future) << problem.toStdString();
    // Every request trusts the test CA as well, so the server's certificate is refused for its date alone.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    // The default configuration belongs to the whole process. The guard puts it back even when an
    // assertion leaves the test early.
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(previous); });
    QSslConfiguration trusting = previous;
    trusting.setCaCertificates(QSslConfiguration::systemCaCertificates() + tls->ca);
    QSslConfiguration::setDefaultConfiguration(trusting);
    QSslServer early;
    QSslConfiguration earlyTls = tls->serverConfiguration();
    // Replaces only the certificate and keeps the private key, so the future certificate has to
    // belong to that same key.
    earlyTls.setLocalCertificate(*future);
    early.setSslConfiguration(earlyTls);
    // The system picks a free port, which the base address below reads back.
    ASSERT_TRUE(early.listen(QHostAddress::LocalHost));

    pointApiAt(QUrl(QStringLiteral("https://127.0.0.1:%1/api/").arg(early.serverPort())));
    DashboardViewModel model(dependencies());
    model.setupView();
    EXPECT_TRUE(waitUntil([&] { return !model.connectionNotice().isEmpty(); }));
    EXPECT_EQ(model.connectionNotice(), CertificateTrouble::text(CertificateTrouble::Kind::ClockOutsideValidity));

    // Back to the ordinary server; the notice has to vanish with the first refresh that succeeds.
    pointApiAt(server().baseUrl());
    replyWith(userReply(300));
    model.startRefresh();
    waitForRefresh(model);
    EXPECT_EQ(model.connectionNotice(), QString());
    EXPECT_EQ(model.wordsTotal(), 300u);
}

TEST_F(DashboardViewModelTest, AMalformedConfigurationShowsOnTheEngineCardAndNoServerIsAsked)
{
    const Error malformed{.domain = AppConfig::ErrorDomain,
                          .code = 1,
                          .description = QStringLiteral("配置文件 ~/.config/vorlin/config.json 无效: 第 3 行: 缺少键（最后一项后不能有逗号）")};
    // What a process goes by whose file is malformed (AppConfig::read).
    AppConfig::setCurrentForTesting(AppConfig{.webSiteUrl = AppConfig::defaults().webSiteUrl}, malformed);
    // A good reply is waiting although no request is expected, so a fetch made by mistake would
    // reach the server and be counted.
    server().setReply("GET", kUserPath, FakeApiServer::json(userReply(300)));
    NotificationRecorder notifications({NotificationNames::NetworkError});
    DashboardViewModel model(dependencies());
    model.setupView();
    // Available right after setupView(), without waiting for the fetch to fail.
    EXPECT_EQ(model.configurationNotice(), malformed.description);
    EXPECT_TRUE(waitUntil([&] { return notifications.count(NotificationNames::NetworkError) == 1; }));
    EXPECT_TRUE(server().requests().isEmpty()) << "not the built-in server either";
    EXPECT_TRUE(log().contains(QStringLiteral("获取用户信息失败: ") + malformed.description)) << "not a network failure";

    // Good credentials in a good file: nothing to show.
    AppConfig good = AppConfig::defaults();
    good.apiBaseUrl = server().baseUrl();
    good.realtimeAppId = QStringLiteral("1250000000");
    good.realtimeSecretId = QStringLiteral("AKIDabc");
    good.realtimeSecretKey = QStringLiteral("key123");
    // Called without an error this time. The open page keeps its notice until setupView() reads
    // the configuration again.
    AppConfig::setCurrentForTesting(good);
    model.setupView();
    EXPECT_EQ(model.configurationNotice(), QString());
}

TEST_F(DashboardViewModelTest, OnlyTheNewestRefreshCounts)
{
    NotificationRecorder notifications({NotificationNames::Logout, NotificationNames::NetworkError});
    DashboardViewModel model(dependencies());

    // The older reply comes first: the flag waits for the newer one.
    replyLater(server(), userReply(100), 100ms);
    model.startRefresh();
    waitForRequests(1);
    replyLater(server(), userReply(12000), 1500ms);
    model.startRefresh();
    waitForReplies(1);
    // One reply is in, but it belongs to the older refresh: its 100 words are ignored and the page
    // still counts as refreshing.
    EXPECT_TRUE(model.isRefreshing());
    EXPECT_EQ(model.wordsTotal(), 0u);
    waitForRefresh(model);
    EXPECT_EQ(model.wordsTotal(), 12000u);

    // The older record comes last: it neither shows nor replaces the newer one in the cache.
    replyLater(server(), userReply(200), 400ms);
    model.startRefresh();
    waitForRequests(3);
    replyWith(userReply(15000));
    model.startRefresh();
    waitForRefresh(model);
    // Two replies from the first part and two from this one. The late one must have been handled
    // before the checks mean anything.
    waitForReplies(4);
    EXPECT_EQ(model.wordsTotal(), 15000u);
    EXPECT_EQ(UserManager::shared().userInfoV2().value().generatewords_total, 15000u);
    // Reads the cache again, which would bring up 200 if the late record had been stored there.
    model.applyUserInfo();
    EXPECT_EQ(model.wordsTotal(), 15000u);

    // The older reply comes last, and fails: nothing changes.
    replyLater(server(), R"({"code":401})", 400ms);
    model.startRefresh();
    waitForRequests(5);
    replyWith(userReply(30000));
    model.startRefresh();
    waitForRefresh(model);
    EXPECT_EQ(model.wordsTotal(), 30000u);
    // The sixth reply is the late refusal; the total, the flag, the cache and the notifications
    // must be unaffected by it.
    waitForReplies(6);
    EXPECT_EQ(model.wordsTotal(), 30000u);
    EXPECT_FALSE(model.isRefreshing());
    EXPECT_EQ(UserManager::shared().userInfoV2().value().generatewords_total, 30000u);
    EXPECT_EQ(notifications.count(NotificationNames::Logout), 0);
    EXPECT_EQ(notifications.count(NotificationNames::NetworkError), 0);
}

TEST_F(DashboardViewModelTest, AReplyForALoginThatIsGoneChangesNothing)
{
    // The page is off screen while the user signs out, or signs out and another signs in; the old
    // fetch answers afterwards, with the old user's record or with a refusal of the old token.
    NotificationRecorder notifications({NotificationNames::Logout, NotificationNames::NetworkError});
    // Two bodies and two kinds of leaving make four rounds: a record or a refusal, with someone
    // else signed in or nobody.
    for (const QByteArray& body : {userReply(12000), QByteArray(R"({"code":401,"msg":"expired"})")}) {
        for (const bool someoneElse : {true, false}) {
            SCOPED_TRACE(body.toStdString() + (someoneElse ? " someone else" : " signed out"));
            server().clearRequests();
            settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
            UserManager::shared().setUserInfoV2(std::nullopt);
            replyLater(server(), body, 300ms);
            DashboardViewModel model(dependencies());
            model.startRefresh();
            // The request has to be on its way with the old token before the sign-out below.
            waitForRequests(1);
            UserManager::shared().logout();
            if (someoneElse) {
                settings().setString(UserManager::TokenKey, QStringLiteral("tok-2"));
                UserManager::shared().setUserInfoV2(User{.id = QStringLiteral("u2"), .generatewords_total = 300});
            }
            EXPECT_TRUE(waitUntil([&] { return !model.isRefreshing(); }));
            // The cache holds a record exactly when someone else has signed in; the old user's
            // 12,000 words may not appear there.
            EXPECT_EQ(UserManager::shared().userInfoV2().has_value(), someoneElse);
            // The old reply is dropped, and the new user's 300 words are not shown either, since
            // nothing has told this model to read the cache.
            EXPECT_EQ(model.wordsTotal(), 0u);
            EXPECT_EQ(notifications.count(NotificationNames::Logout), 0) << "the new login stays";
            EXPECT_EQ(notifications.count(NotificationNames::NetworkError), 0);

            // The new login is fetched as usual.
            settings().setString(UserManager::TokenKey, QStringLiteral("tok-2"));
            replyWith(userReply(300));
            model.startRefresh();
            waitForRefresh(model);
            // The second request since clearRequests(); the first one went out with the old token.
            EXPECT_EQ(server().requests(kUserPath).value(1).header("Authorization"), QByteArray("Bearer tok-2"));
            EXPECT_EQ(model.wordsTotal(), 300u);
        }
    }
}

TEST_F(DashboardViewModelTest, SigningOutClearsTheAccountsMilestone)
{
    // The user menu's sign-out (UserManager::logout) posts no "LogoutNotification"; the sign-in
    // sheet's does, and leaves the cached record to the main window.
    struct Case {
        const char* what;
        std::function<void()> signOut;
    };
    // Both ways must empty the page, though they announce themselves differently.
    const Case cases[] = {
        {"the user menu", [] { UserManager::shared().logout(); }},
        {"the sign-in sheet", [] { LoginViewModel().logout(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
        settings().setString(UserManager::PhoneKey, QStringLiteral("13800138000"));
        replyWith(userReply(12345));
        DashboardViewModel model(dependencies());
        model.setupView();
        waitForRefresh(model);
        // 30,000 - 12,345 = 17,655.
        ASSERT_EQ(model.summarySubtitle(), QStringLiteral("距「成册」还差 17,655 字"));
        c.signOut();
        // Checked without waiting: the page has to be empty by the time signOut() returns.
        EXPECT_EQ(model.wordsTotal(), 0u);
        EXPECT_EQ(model.summaryTitle(), QStringLiteral("尚未解锁"));
        // Back to a total of 0, where the first level is the full 300 words away.
        EXPECT_EQ(model.summarySubtitle(), QStringLiteral("距「初声」还差 300 字"));
        EXPECT_FALSE(model.isRefreshing());
    }
}

TEST_F(DashboardViewModelTest, ObserversExistOnlyWhileThePageIsShown)
{
    replyWith(userReply(1200));
    DashboardViewModel model(dependencies());
    // Shows and hides the page three times, then shows it twice without hiding, to see whether
    // observers pile up.
    for (int i = 0; i < 3; ++i) {
        model.setupView();
        model.removeObservers();
    }
    model.setupView();
    model.setupView();
    waitForReplies(1); // the showings in a row share one fetch
    waitForRefresh(model);
    // From here on the count covers just the fetches started by notifications.
    server().clearRequests();

    NotificationCenter::defaultCenter().post(NotificationNames::LoginSuccess);
    EXPECT_TRUE(model.isRefreshing());
    waitForRefresh(model);
    TestEnvironment::spin(50ms);
    // One login notification leads to one request, in spite of the repeated set-ups. The pause
    // before it gives a second one time to arrive.
    EXPECT_EQ(server().requests(kUserPath).size(), 1);

    // The progress notification re-applies the cached record: no fetch, the flag untouched.
    UserManager::shared().setUserInfoV2(User{.generatewords_total = 3500});
    NotificationCenter::defaultCenter().post(NotificationNames::AchievementProgressUpdated);
    EXPECT_FALSE(model.isRefreshing());
    EXPECT_EQ(model.wordsTotal(), 3500u);
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("成页"));

    model.removeObservers();
    // With the observers gone, neither notification may start a fetch; the request count stays at
    // the 1 from before.
    for (const QString& name : {NotificationNames::LoginSuccess, NotificationNames::Logout})
        NotificationCenter::defaultCenter().post(name);
    TestEnvironment::spin(50ms);
    EXPECT_EQ(server().requests(kUserPath).size(), 1);
    EXPECT_FALSE(model.isRefreshing());
}

TEST_F(DashboardViewModelTest, CardsReadTheSettingsWhenThePageAppears)
{
    replyWith(userReply(0));
    // The optional fields are what the settings hold, and nullopt stands for a key that is not
    // stored.
    struct Case {
        bool functionKeyReadable;
        std::optional<QString> start;
        std::optional<QString> middleTrigger;
        std::optional<QString> assistant;
        QString general; // the key in effect
        QString assistantText;
    };
    // Without stored choices the general key depends on whether the function key can be read:
    // Fn+Shift if so, otherwise Right Control. A stored start key of "mouse_middle" shows as Right
    // Control with the mouse button added, and a trigger stored as the text "true" adds it to Left
    // Alt.
    const Case cases[] = {
        {true, std::nullopt, std::nullopt, std::nullopt, "Fn+Shift", "Ctrl+Shift"},
        {false, std::nullopt, std::nullopt, std::nullopt, "Right Control", "Ctrl+Shift"},
        {false, QStringLiteral("mouse_middle"), std::nullopt, QStringLiteral("right_command"),
         "Right Control + Mouse Middle", "Right Super"},
        {true, QStringLiteral("left_option"), QStringLiteral("true"), QStringLiteral("fn"), "Left Alt + Mouse Middle",
         "Fn"},
    };
    DashboardViewModel model(dependencies());
    for (const Case& c : cases) {
        // Lives for one round, so the next case can start with a different answer about the
        // function key.
        const SharedHotkeyRegistry machine(c.functionKeyReadable);
        const auto store = [](const std::optional<QString>& value, const char* key) {
            // An absent value is passed on as nullopt instead of being skipped, because the
            // settings carry over from one case to the next.
            SettingsManager::set(value ? std::optional<SettingsStore::Value>(*value) : std::nullopt, QLatin1String(key));
        };
        store(c.start, "/vorlin/hotkey/start");
        store(c.middleTrigger, "/vorlin/hotkey/general_mouse_middle_trigger");
        store(c.assistant, "/vorlin/hotkey/assistant_mode");
        model.setupView();
        EXPECT_EQ(model.generalHotkeyText(), c.general);
        EXPECT_EQ(model.assistantHotkeyText(), c.assistantText);
    }
    // A choice stored by the settings page shows at the next appearance.
    settings().setString(QStringLiteral("/vorlin/hotkey/assistant_mode"), QStringLiteral("ctrl_shift"));
    // Still the last case's key: storing a choice does not change the card until setupView() runs
    // again.
    EXPECT_EQ(model.assistantHotkeyText(), QStringLiteral("Fn"));
    model.setupView();
    EXPECT_EQ(model.assistantHotkeyText(), QStringLiteral("Ctrl+Shift"));
    EXPECT_EQ(model.practicePlaceholder(), QStringLiteral("在这里练习，使用澜笺输入法"));
    // Lets the fetch started by setupView() finish before the model goes away.
    waitForRefresh(model);
}

// Hot-key dictation streams to the cloud engine whatever the on-device engine's switch says (a
// store from an earlier version has it on as text, with no model files in this home), so the card
// never claims the local engine's privacy.
TEST_F(DashboardViewModelTest, TheEngineCardNamesTheCloudEngineThatDictationUses)
{
    replyWith(userReply(0));
    // Stored as text for the first round; the second round overwrites it with a real boolean, and
    // the card must read the same in both.
    settings().setString(QStringLiteral("/vorlin/local_asr/enabled"), QStringLiteral("true"));
    DashboardViewModel model(dependencies());
    for (const bool storedAsBoolean : {false, true}) {
        if (storedAsBoolean)
            settings().setBool(QStringLiteral("/vorlin/local_asr/enabled"), true);
        model.setupView();
        EXPECT_EQ(model.engineSymbol(), QStringLiteral("cloud.fill"));
        EXPECT_EQ(model.engineBadgeTitle(), QStringLiteral("云端引擎"));
        EXPECT_EQ(model.engineDescription(), QStringLiteral("当前使用云端引擎，准确度更高并支持智能优化。"));
        // Ends this showing, so the next setupView() is a fresh appearance that reads the setting
        // anew.
        model.removeObservers();
    }
    waitForRefresh(model);
}

TEST_F(DashboardViewModelTest, TheSummaryCountsWithTheLocalesSeparator)
{
    // A default-constructed QLocale is the current default, kept here so it can be put back at the
    // end.
    const QLocale previous;
    DashboardViewModel model(dependencies());
    // For 17,655 words the next level is 30,000 - 17,655 = 12,345 away, a number long enough to
    // show the separator. At 1,000,000 no level is left, so the text has no number.
    const std::tuple<const char*, quint64, QString> cases[] = {
        {"en_US", 17655, QStringLiteral("距「成册」还差 12,345 字")},
        {"de_DE", 17655, QStringLiteral("距「成册」还差 12.345 字")},
        {"zh_CN", 0, QStringLiteral("距「初声」还差 300 字")},
        {"zh_CN", 1000000, QStringLiteral("已达成全部声音里程碑")},
    };
    for (const auto& [locale, total, subtitle] : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        UserManager::shared().setUserInfoV2(User{.generatewords_total = total});
        // The subtitle is built again from the cached record here, now with the new default
        // locale.
        model.applyUserInfo();
        EXPECT_EQ(model.summarySubtitle(), subtitle);
    }
    // The total of the last case, 1,000,000, is still applied.
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("回响"));
    QLocale::setDefault(previous);
}

TEST(FormattedWordCount, GroupsAsTheLocaleDoesWithItsSeparator)
{
    const QLocale previous;
    // Besides the separator, the table covers a first group that stays unsplit at four digits,
    // groups of two after the first three in Hindi, and other digits in Arabic.
    // 18446744073709551615 is the largest quint64 and would not fit a signed type.
    const struct {
        const char* locale;
        quint64 count;
        QString text;
    } cases[] = {
        // Four digits stay together in Spanish and Polish, and every later group is split off.
        {"es_ES", 1000, QStringLiteral("1000")},
        {"es_ES", 12345, QStringLiteral("12.345")},
        {"es_ES", 1234567, QStringLiteral("1.234.567")},
        {"es_ES", 1000000, QStringLiteral("1.000.000")},
        {"pl_PL", 1234567, QStringLiteral("1\u00A0234\u00A0567")},
        {"de_DE", 1234567, QStringLiteral("1.234.567")},
        {"hi_IN", 1234567, QStringLiteral("12,34,567")},
        {"hi_IN", 18446744073709551615u, QStringLiteral("1,84,46,74,40,73,70,95,51,615")},
        {"ar_EG", 1234567, QStringLiteral("\u0661\u066C\u0662\u0663\u0664\u066C\u0665\u0666\u0667")},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(formattedWordCount(c.count), c.text) << c.locale;
    }
    // Where Qt groups right (up to six digits, or where a locale splits off four digits too), the
    // same text as Qt's, in every locale.
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        QLocale::setDefault(locale);
        // Tells whether this locale writes 1000 with a separator. Spanish does not, so its numbers
        // from a million up are left out of the comparison with Qt.
        const bool splitsFourDigits = locale.toString(1000u).contains(locale.groupSeparator());
        for (const quint64 count : {0ull, 7ull, 999ull, 1000ull, 12345ull, 999999ull, 1234567ull, 18446744073709551615ull}) {
            // Example: 12345 is compared in Spanish, 1234567 is not, while German compares both.
            if (count < 1000000 || splitsFourDigits) {
                EXPECT_EQ(formattedWordCount(count), locale.toString(count)) << locale.name().toStdString() << " " << count;
            }
        }
    }
    // The default locale belongs to the process, and the loop has left it at the last locale
    // tried.
    QLocale::setDefault(previous);
}

TEST_F(DashboardViewModelTest, TheHeaderAndTheEngineCardActions)
{
    NotificationRecorder notifications({NotificationNames::SwitchToSettingsTab});
    // Takes the https links opened from here on, so no browser starts.
    UrlCatcher web(QStringLiteral("https"));
    DashboardViewModel model(dependencies());
    model.openSettings();
    EXPECT_EQ(notifications.count(NotificationNames::SwitchToSettingsTab), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("点击了前往设置切换，发送 SwitchToSettingsTab 通知")));
    model.showTutorial();
    // The header's button opens the tutorial without the choice never to show it again.
    EXPECT_EQ(tutorials, QList<bool>{false});

    ConfiguredWebSite webSite;
    model.openWebsite();
    EXPECT_EQ(web.opened, QList<QUrl>{QUrl(QStringLiteral("https://vorlin.app/"))});
    // A second catcher for http, so that a link opened with that scheme would be noticed instead
    // of leaving the test.
    UrlCatcher plain(QStringLiteral("http"));
    webSite.set(QStringLiteral("http://vorlin.app/"));
    model.openWebsite();
    EXPECT_TRUE(plain.opened.isEmpty());
    // The plain http address is not opened at all, nor changed into https: the single entry is the
    // one from before.
    EXPECT_EQ(web.opened.size(), 1);
}

TEST_F(DashboardViewModelTest, TheJourneyShowsTheProgressOfItsMoment)
{
    UserManager::shared().setUserInfoV2(User{.generatewords_total = 12000});
    DashboardViewModel model(dependencies());
    // Fills the page from the cache, so the test needs neither a server reply nor setupView().
    model.applyUserInfo();
    model.presentAchievementJourney();
    ASSERT_TRUE(model.showAchievementJourney());
    ASSERT_NE(model.journey(), nullptr);
    // The journey gets the progress the dashboard shows at that moment, here 12,000 words and the
    // title "成章".
    EXPECT_EQ(model.journey()->progress(), model.achievementProgress());
    EXPECT_EQ(model.journey()->currentTitle(), QStringLiteral("成章"));
    model.dismissAchievementJourney();
    EXPECT_FALSE(model.showAchievementJourney());
}
