// Uploads against the fake server: failures, the request, and which pass retries what.

#include "history/LongRecordingFixture.h"

namespace {

// Replies are set and received requests are looked up under this one path, so both follow it if it
// changes.
const QString kUpload = u"qasr/recognize_long"_s;

// Each test chooses the server's reply first, then starts an upload through manager() and reads
// the outcome from the session list, the printed lines and the requests the server received.
class LongRecordingUploadTest : public LongRecordingFixture {
protected:
    void answer(const FakeApiServer::Reply& reply) { server().setReply("POST", kUpload, reply); }
    // The text is two characters long, which is the length the first test expects in the printed
    // success line.
    void succeed(const QByteArray& serverId = "srv-1")
    {
        answer(FakeApiServer::json(R"({"code":0,"data":{"id":")" + serverId + R"(","text":"你好"}})"));
    }

    // The text parts of the n-th upload the server received, by name.
    QMap<QByteArray, QByteArray> parts(int n)
    {
        // A map loses the order of the parts and keeps the last of two with the same name, so a
        // test that cares about order has to look at the request itself.
        QMap<QByteArray, QByteArray> named;
        // A file part is represented by "file " and its name, as in "file audio.m4a"; its bytes
        // are not part of the comparison.
        for (const FakeApiServer::Part& part : server().requests(kUpload).value(n).parts())
            named.insert(part.name, part.fileName ? "file " + *part.fileName : part.value);
        return named;
    }
};

} // namespace

// Each case goes through two phases: a failure that must leave the session listed with its file on
// disk, then a successful retry that must remove both. A failure that dropped the file would lose
// the recording, as nothing would be left to send again.
TEST_F(LongRecordingUploadTest, EveryFailureKeepsTheFileAndAReconnectionRetrySendsIt)
{
    struct Case {
        const char* name;
        FakeApiServer::Reply reply;
        QString error; // the start of the session's lastError
    };
    // The error's source depends on the reply: a 500 without a code reports the status and ignores
    // "boom", while code 1 reports the server's own msg. A 2xx reply that has neither code nor id
    // still counts as a failure.
    const Case cases[] = {
        {"HTTP 500 without code", FakeApiServer::json(R"({"msg":"boom"})", 500), u"上传失败，状态码: 500"_s},
        {"code 1", FakeApiServer::json(R"({"code":1,"msg":"识别失败"})"), u"识别失败"_s},
        {"no answer", FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer), u"请求超时。"_s},
        {"dropped connection", FakeApiServer::fault(FakeApiServer::Fault::DropConnection), u"网络连接已中断。"_s},
        {"truncated body", FakeApiServer::Reply{.body = R"({"code":0,"data":{"id":"srv-1"}})", .fault = FakeApiServer::Fault::TruncatedBody},
         u"网络连接已中断。"_s},
        {"not JSON", FakeApiServer::json("<html>busy</html>"), u"未能读取数据，因为它的格式不正确。"_s},
        {"2xx without code or id", FakeApiServer::json(R"({"ok":true})"), u"服务器未确认收到音频"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the reply that never comes waits for the upload's time-out.
        m_serviceTimeout = c.reply.fault == FakeApiServer::Fault::NeverAnswer ? kNoAnswerTimeout : TestEnvironment::Patience;
        // Dropped after the time-out is set, so that the manager this case works with comes into
        // being with the new value in place.
        m_manager.reset();
        // The pointer difference is the case's index, which gives each case its own file: 0.0.m4a,
        // 1.0.m4a and so on.
        const LongRecordingSession session = importedSession(u"%1.0.m4a"_s.arg(&c - cases));
        manager().addUploadedSession(session);
        answer(c.reply);
        manager().uploadSession(session.id);
        // The status changes within the call itself, before any reply can be handled.
        EXPECT_EQ(listed(session.id)->status, Status::Uploading);
        // An empty result means that the session has left the list, which is how success looks
        // below; a failed session must still be there.
        const std::optional<LongRecordingSession> failed = settled(session.id);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->status, Status::UploadFailed);
        EXPECT_TRUE(failed->lastError && failed->lastError->startsWith(c.error)) << failed->lastError.value_or(u"none"_s).toStdString();
        EXPECT_EQ(failed->uploadAttempts, 1);
        EXPECT_EQ(failed->uploadProgress, 1.0);
        EXPECT_TRUE(QFile::exists(session.audioFilePath));
        EXPECT_TRUE(printed(u"识别失败: "_s + *failed->lastError));

        succeed();
        // This call only schedules the retry; the upload starts when runScheduled() runs it. With
        // one attempt behind it the session is well within the reconnection pass's limit.
        manager().retryFailedUploads();
        runScheduled();
        EXPECT_FALSE(settled(session.id));
        EXPECT_FALSE(QFile::exists(session.audioFilePath));
        // The success is waited for separately from the session's removal, and taking it out
        // leaves the list empty for the next case's wait.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_successes.isEmpty(); }));
        EXPECT_EQ(m_successes.takeFirst(), u"srv-1"_s);
        EXPECT_TRUE(printed(u"识别成功，服务器ID: srv-1, 文本长度: 2"_s));
    }
}

TEST_F(LongRecordingUploadTest, TheRequestNamesTheEngineAndTheFrontmostApplication)
{
    succeed();
    settings().setString(u"/user/jwt"_s, u"tok"_s);
    struct Case {
        const char* name;
        std::optional<QString> engine;            // stored under "/vorlin/current_qasr_type"
        std::optional<RunningApplication> frontmost;
        QMap<QByteArray, QByteArray> parts;
    };
    // Without a stored engine the request says 16k_zh. A part with nothing to say is left out
    // rather than sent empty: app_name is missing for a nameless application, and app_id too when
    // there is no frontmost one.
    const Case cases[] = {
        {"defaults", std::nullopt, RunningApplication{.bundleIdentifier = u"org.kde.kate"_s, .localizedName = u"Kate"_s},
         {{"file_type", "m4a"}, {"qvice_type", "16k_zh"}, {"app_id", "org.kde.kate"}, {"app_name", "Kate"}, {"os_type", "macos"},
          {"file", "file audio.m4a"}}},
        {"stored engine, nameless application", u"16k_zh_en_2.0"_s, RunningApplication{.bundleIdentifier = u"xterm"_s},
         {{"file_type", "m4a"}, {"qvice_type", "16k_zh_en_2.0"}, {"app_id", "xterm"}, {"os_type", "macos"}, {"file", "file audio.m4a"}}},
        {"no frontmost application", u"16k_en"_s, std::nullopt,
         {{"file_type", "m4a"}, {"qvice_type", "16k_en"}, {"os_type", "macos"}, {"file", "file audio.m4a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().set(u"/vorlin/current_qasr_type"_s, c.engine ? std::optional<SettingsStore::Value>(*c.engine) : std::nullopt);
        m_workspace.frontmost = c.frontmost;
        // The expected parts say m4a and audio.m4a although this name ends in .mp3: the request
        // does not follow the extension of the stored file.
        const LongRecordingSession session = importedSession(Uuid::newText() + u"_talk.mp3"_s); // an imported mp3
        manager().addUploadedSession(session);
        manager().uploadSession(session.id);
        ASSERT_FALSE(settled(session.id));
        // The case's index doubles as the request's number. This holds because each case sends
        // exactly one upload and waits for it to settle before the next begins.
        const int n = int(&c - cases);
        EXPECT_EQ(parts(n), c.parts);
        EXPECT_EQ(server().requests(kUpload).value(n).header("Authorization"), "Bearer tok");
        // The audio comes after the text parts; parts() above cannot show this, since its map has
        // no order.
        EXPECT_EQ(server().requests(kUpload).value(n).parts().last().value, "AUDIO");
    }
}

// The table pins three rules. The pending pass takes LocalSaved and UploadFailed sessions below 3
// attempts, the reconnection pass takes only UploadFailed ones below 5, and the page's retry takes
// both states whatever the count. Sessions in the other states are left alone by all three.
TEST_F(LongRecordingUploadTest, WhichPassRetriesWhichSession)
{
    // With no answer coming, a session that was taken stays in flight, and its attempt count shows
    // just the one start.
    answer(FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    // The values index Case::taken, so their order must match its columns.
    enum Pass { Pending, Reconnection, Page };
    struct Case {
        Status status;
        qint64 attempts;
        bool taken[3]; // by the pending pass, the reconnection pass, the page's retry
    };
    const Case cases[] = {
        {Status::LocalSaved, 0, {true, false, true}},    {Status::LocalSaved, 2, {true, false, true}},
        {Status::LocalSaved, 3, {false, false, true}},   {Status::UploadFailed, 2, {true, true, true}},
        {Status::UploadFailed, 3, {false, true, true}},  {Status::UploadFailed, 4, {false, true, true}},
        {Status::UploadFailed, 5, {false, false, true}}, {Status::UploadFailed, 9, {false, false, true}},
        {Status::Uploading, 0, {false, false, false}},   {Status::Processing, 0, {false, false, false}},
        {Status::Failed, 0, {false, false, false}},
    };
    for (const Case& c : cases) {
        for (const Pass pass : {Pending, Reconnection, Page}) {
            SCOPED_TRACE(::testing::Message() << LongRecordingSession::storedText(c.status).toStdString() << " x" << c.attempts
                                              << " pass " << pass);
            const LongRecordingSession session = importedSession(Uuid::newText() + u".m4a"_s, c.status, c.attempts);
            manager().addUploadedSession(session);
            // Lines from an earlier pass could otherwise satisfy the checks below.
            m_printed.clear();
            switch (pass) {
            case Pending:
                manager().checkAndUploadPendingRecordings();
                EXPECT_TRUE(printed(u"发现 %1 个待上传的录音"_s.arg(c.taken[pass] ? 1 : 0)));
                break;
            case Reconnection:
                manager().retryFailedUploads();
                EXPECT_TRUE(printed(c.taken[pass] ? u"开始批量重试 1 个失败的上传"_s : u"没有需要重试的失败录音"_s));
                // The pending pass starts its uploads directly, but this one only schedules them,
                // so they must be run before the attempts are compared.
                runScheduled();
                break;
            case Page:
                manager().retryUpload(session.id);
                // The line is printed even for a session that is then not taken, so it proves
                // nothing about an upload; the attempt count does.
                EXPECT_TRUE(printed(u"重试上传，会话ID: "_s + session.id));
                break;
            }
            // The count goes up when an upload starts, not when it ends. UploadFailed with 4
            // attempts becomes 5 after the reconnection pass and stays 4 after the pending pass.
            EXPECT_EQ(listed(session.id)->uploadAttempts, c.attempts + (c.taken[pass] ? 1 : 0));
            manager().deleteSession(session.id); // the next case starts alone
        }
    }
}

TEST_F(LongRecordingUploadTest, TheReconnectionPassSpacesItsUploadsAndLooksEachUpAgain)
{
    answer(FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    QList<LongRecordingSession> failed;
    for (int i = 0; i < 4; ++i) {
        failed.append(importedSession(u"%1.0.m4a"_s.arg(i), Status::UploadFailed, 1));
        manager().addUploadedSession(failed.last());
    }
    manager().retryFailedUploads();
    ASSERT_EQ(m_scheduled.size(), 4u);
    for (const LongRecordingSession& session : failed)
        EXPECT_EQ(listed(session.id)->status, Status::UploadFailed); // none starts before its time

    // Before their turn: one is deleted, one is already uploading from the page.
    manager().deleteSession(failed[1].id);
    // This starts at once and raises the attempts from 1 to 2, so the session is no longer
    // UploadFailed when its scheduled turn comes.
    manager().retryUpload(failed[2].id);
    // The delay is the position times one second, fixed when the pass begins: the deleted session
    // and the busy one keep their slots, and the last still waits 3000 ms.
    EXPECT_EQ(runScheduled(), (std::vector<std::chrono::milliseconds>{0ms, 1000ms, 2000ms, 3000ms}));
    EXPECT_EQ(listed(failed[0].id)->uploadAttempts, 2);
    EXPECT_EQ(listed(failed[2].id)->uploadAttempts, 2); // the page's upload only
    EXPECT_EQ(listed(failed[3].id)->uploadAttempts, 2);
    // One skip for the deleted session and one for the session the page had already started.
    EXPECT_EQ(m_printed.filter(u"跳过重试"_s).size(), 2);
    // Three uploads for four sessions: the first and last from the pass, the third from the page.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server().requests(kUpload).size() == 3; }));
}

TEST_F(LongRecordingUploadTest, AManagerDestroyedDuringAnUploadIsLeftAlone)
{
    answer(FakeApiServer::Reply{.body = R"({"code":0,"data":{"id":"late"}})", .fault = FakeApiServer::Fault::Delay, .delay = 100ms});
    const LongRecordingSession session = importedSession(u"1.0.m4a"_s);
    manager().addUploadedSession(session);
    manager().uploadSession(session.id);
    // Waiting for the request puts the destruction between the request and its delayed reply;
    // without it the upload might not have left yet.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !server().requests(kUpload).isEmpty(); }));
    m_manager.reset();
    // Longer than the reply's 100 ms delay, so the late answer has time to arrive with no manager
    // there to take it.
    TestEnvironment::spin(300ms);
    EXPECT_TRUE(m_successes.isEmpty());
    EXPECT_TRUE(QFile::exists(session.audioFilePath));
}
