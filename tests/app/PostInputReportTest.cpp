// What follows a typed text: the record update and the user refresh with its achievement sync.
#include "app/CoordinatorFixture.h"

#include "achievement/AchievementLevel.h"
#include "achievement/AchievementService.h"
#include "support/NotificationRecorder.h"
#include "util/NotificationNames.h"

#include <QJsonObject>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// Follows a typed text to the two requests it causes: the record update and the fetch of the user
// record, whose total feeds the achievement sync. typeAndReport() hands a result to the
// coordinator and returns once the update has arrived and a new progress notification was counted;
// update() then reads the body that was sent. Because it waits for a sync, it suits cases where
// the fetch succeeds. Tests for a failed or outdated fetch call the coordinator themselves and
// wait for a log line instead.
class PostInputReportTest : public CoordinatorFixture {
protected:
    int progressNotifications() const { return m_notifications.count(NotificationNames::AchievementProgressUpdated); }

    // Types the result and waits for both reports to reach the server and the sync to finish.
    void typeAndReport(const RecognizeAudioFileResponse& response)
    {
        // Requests from an earlier text must go first, or the wait below could end on them and the
        // count of one would fail.
        server().clearRequests();
        const int notifications = progressNotifications();
        coordinator().handleSuccessfulRecognition(response, workspace.frontmost);
        // The two reports run side by side: the sync may finish before the update has arrived.
        ASSERT_TRUE(waitUntil([&] {
            return progressNotifications() > notifications && !server().requests("qasr/recognize/update").isEmpty();
        }));
        ASSERT_EQ(server().requests("qasr/recognize/update").size(), 1);
    }
    QJsonObject update() { return server().requests("qasr/recognize/update").value(0).json(); }
    void setTotal(quint64 total)
    {
        server().setReply("GET", "auth/mev2",
                          FakeApiServer::json(QByteArray(R"({"code":0,"data":{"id":"u1","generate_words_total":)")
                                              + QByteArray::number(total) + "}}"));
    }

private:
    NotificationRecorder m_notifications{{NotificationNames::AchievementProgressUpdated}};
};

} // namespace

TEST_F(PostInputReportTest, TheRecordUpdateCarriesTheTypingOutcome)
{
    // words_count is 3 because 你好 counts as two, one per Chinese character, and world as one. No
    // id was given, so the field is left out rather than sent empty.
    typeAndReport({.text = "你好 world", .over_over = false});
    EXPECT_EQ(update(), QJsonObject({{"app_id", "org.example.notes"}, {"app_name", "记事本"},
                                     {"text_input_method", "accessibility"}, {"os_type", "macos"},
                                     {"model_name", "SenseVoice"}, {"words_count", 3}}));
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("更新语音识别记录成功（本地识别，无id）")); }));

    textInput.method = "unknown";
    // Without app info, app_id and app_name are absent from the body; the over_over flag is not
    // sent in either case.
    textInput.appInfo.clear();
    typeAndReport({.text = "文件", .id = "r7", .over_over = true});
    EXPECT_EQ(update(), QJsonObject({{"id", "r7"}, {"text_input_method", "unknown"}, {"os_type", "macos"},
                                     {"model_name", "SenseVoice"}, {"words_count", 2}}));
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("更新语音识别记录成功: r7")); }));

    // An envelope with code 0 but data false counts as a failed update.
    server().setReply("POST", "qasr/recognize/update", FakeApiServer::json(R"({"code":0,"data":false})"));
    typeAndReport({.text = "再来", .over_over = false});
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("更新语音识别记录失败")); }));

    // A server that failed the request recorded nothing, whatever its envelope says.
    server().setReply("POST", "qasr/recognize/update", FakeApiServer::json(R"({"code":0,"data":true})", 500));
    // The log already holds success lines from the texts above, so the checks look at the part
    // written from here on.
    const qsizetype logStart = log().size();
    typeAndReport({.text = "又一次", .id = "r8", .over_over = false});
    ASSERT_TRUE(waitUntil([&] { return log().mid(logStart).contains(QStringLiteral("更新语音识别记录出错: ")); }));
    EXPECT_TRUE(log().mid(logStart).contains(QStringLiteral("服务器返回失败的状态码 500")));
    EXPECT_FALSE(log().mid(logStart).contains(QStringLiteral("更新语音识别记录成功")));
}

TEST_F(PostInputReportTest, ANewLevelIsAnnouncedWithAGroupedTotalAndEverySyncIsNotified)
{
    setTotal(10);
    typeAndReport({.text = "第一次", .over_over = false}); // the first sync records silently
    EXPECT_EQ(overlay.toasts(), QStringList());
    EXPECT_EQ(progressNotifications(), 1);
    ASSERT_TRUE(UserManager::shared().userInfoV2());
    EXPECT_EQ(UserManager::shared().userInfoV2()->generatewords_total, 10u);

    constexpr quint64 total = 1234567;
    // The jump from 10 to 1234567 is announced once, so the expected toast names the last of the
    // levels reached and not each one passed on the way.
    const AchievementLevel reached = AchievementLevels::levelsReached(total).last();
    setTotal(total);
    typeAndReport({.text = "第二次", .over_over = false});
    EXPECT_EQ(overlay.toasts(), QStringList{AchievementLevels::achievedTitle(reached) + " · 累计 1,234,567 字"});
    EXPECT_EQ(overlay.toastSeconds, 2.5);
    EXPECT_TRUE(log().contains(QStringLiteral("声音里程碑达成: %1, totalWords: 1234567").arg(AchievementLevels::title(reached))));

    overlay.take();
    typeAndReport({.text = "第三次", .over_over = false}); // nothing new: no toast, still notified
    EXPECT_EQ(overlay.toasts(), QStringList());
    // One notification for each of the three texts, though just the second raised a toast.
    EXPECT_EQ(progressNotifications(), 3);
}

TEST_F(PostInputReportTest, AFailedRefreshKeepsTheUserAndSyncsNothing)
{
    server().setReply("GET", "auth/mev2", FakeApiServer::json(R"({"code":500,"msg":"忙"})"));
    coordinator().handleSuccessfulRecognition({.text = "你好", .over_over = false}, workspace.frontmost);
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("获取用户状态失败: ")); }));
    // Nothing signals that a sync did not happen, so some real time is left for a wrong one to
    // show before the count is checked.
    TestEnvironment::spin(100ms);
    EXPECT_EQ(progressNotifications(), 0);
    EXPECT_EQ(textInput.typed, QStringList{"你好"});
}

TEST_F(PostInputReportTest, AUserRecordForALoginThatIsGoneIsDropped)
{
    struct Case {
        const char* what;
        std::optional<QString> nextToken; // none: signed out
    };
    for (const Case& c : {Case{"signed out", std::nullopt}, Case{"signed in as someone else", QStringLiteral("token-2")}}) {
        SCOPED_TRACE(c.what);
        // Signs in again each round, as the first one ends signed out.
        signIn();
        // With no user held at the start, a u1 found at the end could come only from the late
        // reply.
        UserManager::shared().setUserInfoV2(std::nullopt);
        FakeApiServer::Reply late = FakeApiServer::json(R"({"code":0,"data":{"id":"u1","generate_words_total":12000}})");
        late.fault = FakeApiServer::Fault::Delay;
        // The reply has to be still on its way when the login changes: the test waits for the
        // request to arrive, switches the login, and then waits for the log line about the change.
        late.delay = 300ms;
        server().setReply("GET", "auth/mev2", late);
        server().clearRequests();
        const qsizetype logStart = log().size();
        coordinator().handleSuccessfulRecognition({.text = "你好", .over_over = false}, workspace.frontmost);
        ASSERT_TRUE(waitUntil([&] { return server().requests("auth/mev2").size() == 1; }));
        if (c.nextToken) {
            settings().setString(UserManager::TokenKey, *c.nextToken);
            UserManager::shared().setUserInfoV2(User{.id = QStringLiteral("u2")});
        } else {
            UserManager::shared().logout();
        }
        ASSERT_TRUE(waitUntil([&] { return log().mid(logStart).contains(QStringLiteral("[UserManager] 登录已变更")); }));
        // Signed out, no user may appear; with token-2, u2 must stay and not be replaced by the u1
        // of the late reply.
        EXPECT_EQ(UserManager::shared().userInfoV2().has_value(), c.nextToken.has_value());
        if (c.nextToken) {
            EXPECT_EQ(UserManager::shared().userInfoV2()->id, QStringLiteral("u2"));
        }
        EXPECT_EQ(progressNotifications(), 0);
        EXPECT_FALSE(settings().contains(AchievementService::InitializedKey)) << "nothing was synced";
        EXPECT_EQ(overlay.toasts(), QStringList());
    }
}
