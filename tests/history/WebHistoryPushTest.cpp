// What the bridge pushes into the list page, when, and how it pages the server's history.

#include "history/BridgeFixture.h"
#include "support/LoginSteps.h"

namespace {

// Drives the web bridge against a scripted view and a fake server, and checks the JSON it pushes
// into the page. sendDataToWeb() tests for the page's function and repeats the test on a timer up
// to a limit, while sendCombinedDataToWeb() tests once, injects a small function if it is missing
// and pushes in either case. Server pages go through the bridge's cache into completedSessions of
// a later push. Scripts, timers and replies finish later, so a test calls settle() or waits before
// it looks at m_view or the server's request log.
const QString kTypeTest = u"typeof window.updateHistoryData"_s;

// 2025-01-01 00:00:00 UTC in seconds since 2001, plus whole minutes.
double minute(int n)
{
    // The expected texts are eight hours ahead of UTC: minute(3) is 757382580 and shows as 08:03.
    return 757382400.0 + 60.0 * n;
}

class WebHistoryPushTest : public BridgeFixture {
protected:
    // A listed session with a file in the recordings folder, attempted often enough that no
    // pass uploads it by itself.
    LongRecordingSession session(const QString& name, Status status, double timestamp)
    {
        LongRecordingSession made = importedSession(name, status, 3);
        made.timestamp = timestamp;
        // 125.9 seconds must show as 2:05, so the fraction is cut and not rounded up to 2:06.
        made.duration = 125.9;
        return made;
    }
    void writeJournalOf(const QList<LongRecordingSession>& sessions) { writeJournal(journalOf(sessions)); }
    int typeTests() const { return int(m_view.scriptsStartingWith(kTypeTest).size()); }
};

} // namespace

TEST_F(WebHistoryPushTest, APageWithoutTheFunctionIsTestedFiveTimesThenTheLimitThenANewSeries)
{
    m_view.updateFunctionType = u"undefined"_s;
    bridge().sendDataToWeb();
    const std::vector<std::chrono::milliseconds> delays = settle();
    // Five tests have four waits of 500 ms between them; the fifth schedules nothing more.
    EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>(4, 500ms));
    EXPECT_EQ(typeTests(), 5);
    EXPECT_EQ(bridge().retryCount(), 5);
    EXPECT_TRUE(bridgePrinted(u"sendDataToWeb 被调用，尝试次数: 5"_s));
    EXPECT_TRUE(bridgePrinted(u"JavaScript 函数未就绪，结果: undefined"_s));
    EXPECT_TRUE(m_view.pushes().isEmpty());

    // With the count at its limit of 5, this call runs no type test: it reports the limit and sets
    // the count back to 0, which lets the next call begin a new series.
    bridge().sendDataToWeb();
    settle();
    EXPECT_EQ(typeTests(), 5);
    EXPECT_TRUE(bridgePrinted(u"ERROR: 达到最大重试次数，停止尝试"_s));
    EXPECT_EQ(bridge().retryCount(), 0);

    m_view.updateFunctionType = u"function"_s;
    bridge().sendDataToWeb();
    settle();
    // The test of the new series, then the combined push's own.
    EXPECT_EQ(typeTests(), 7);
    EXPECT_EQ(m_view.pushes().size(), 1);
}

// An error from the view is told apart from an answer of undefined: the error ends the series at
// once, with no wait scheduled and the count at 0.
TEST_F(WebHistoryPushTest, ATestThatFailsToEvaluateIsNotRetried)
{
    m_view.answer = [](const QString&) -> Result<QVariant> { return Error{.description = u"ReferenceError: x"_s}; };
    bridge().sendDataToWeb();
    EXPECT_TRUE(settle().empty());
    EXPECT_EQ(typeTests(), 1);
    EXPECT_TRUE(bridgePrinted(u"ERROR: 执行JavaScript时出错: ReferenceError: x"_s));
    EXPECT_EQ(bridge().retryCount(), 0);
}

TEST_F(WebHistoryPushTest, ASignedInReadyPageGetsAPushThenTheFirstServerPageAndASecondPush)
{
    m_loggedIn = true;
    serveHistory(1, {serverItem(u"s1"_s)});
    bridge().sendDataToWeb();
    settle();
    ASSERT_EQ(m_view.pushes().size(), 1);
    EXPECT_TRUE(m_view.pushes()[0][u"completedSessions"_s].toArray().isEmpty());
    // The server's reply arrives in real time and the scripts it leads to are answered by
    // settle(), so each poll settles again before it counts the pushes.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        settle();
        return m_view.pushes().size() == 2;
    }));
    EXPECT_EQ(m_view.pushes()[1][u"completedSessions"_s].toArray().size(), 1);
    EXPECT_EQ(server().requests(u"qasr/long_history/1/20"_s).size(), 1);

    // With something cached, a ready page only gets the push.
    bridge().sendDataToWeb();
    settle();
    TestEnvironment::spin(50ms);
    EXPECT_EQ(m_view.pushes().size(), 3);
    EXPECT_EQ(server().requests(u"qasr/long_history/1/20"_s).size(), 1);
}

TEST_F(WebHistoryPushTest, APageWithoutTheFunctionGetsTheMinimalOneAndTheDataEvenWhenThatFails)
{
    for (const bool injectionFails : {false, true}) {
        SCOPED_TRACE(injectionFails);
        // The same bridge and view serve both passes; without this the second pass would count the
        // three scripts of the first as well.
        m_view.scripts.clear();
        m_view.updateFunctionType = u"undefined"_s;
        // The three scripts are told apart by their text: the type test, the injection known by
        // its log message, and the push, which gets an empty answer.
        m_view.answer = [&](const QString& script) -> Result<QVariant> {
            if (script == kTypeTest)
                return QVariant(u"undefined"_s);
            if (script.contains(u"[注入函数] 收到数据更新:"_s))
                return injectionFails ? Result<QVariant>(Error{.description = u"SyntaxError"_s}) : QVariant(u"injected"_s);
            return QVariant();
        };
        bridge().sendCombinedDataToWeb();
        settle();
        // In order: type test, injection, push. The same three are expected when the injection
        // fails, so the push does not depend on its result.
        ASSERT_EQ(m_view.scripts.size(), 3);
        EXPECT_TRUE(m_view.scripts[1].contains(u"window.originalUpdateHistoryData"_s));
        EXPECT_EQ(m_view.pushes().size(), 1);
        EXPECT_TRUE(bridgePrinted(injectionFails ? u"注入函数失败: SyntaxError"_s : u"函数注入成功"_s));
    }
}

TEST_F(WebHistoryPushTest, TheCombinedDataHasStableNewestFirstQueuesAndTheCachedServerRows)
{
    // The oldest failed session is written first and must come out last. The two at minute 3 tie
    // and must keep their journal order, b before c.
    const LongRecordingSession oldFailed = session(u"a.m4a"_s, Status::UploadFailed, minute(1));
    const LongRecordingSession newFailed = session(u"b.m4a"_s, Status::UploadFailed, minute(3));
    const LongRecordingSession sameTimeFailed = session(u"c.m4a"_s, Status::UploadFailed, minute(3));
    const LongRecordingSession uploading = session(u"d.m4a"_s, Status::LocalSaved, minute(2));
    const LongRecordingSession waiting = session(u"e.m4a"_s, Status::LocalSaved, minute(4));
    const LongRecordingSession completed = session(u"f.m4a"_s, Status::Completed, minute(5));
    LongRecordingSession withError = oldFailed;
    withError.lastError = u"网络连接已中断。"_s;
    withError.serverId = u"srv-9"_s;
    writeJournalOf({withError, newFailed, sameTimeFailed, uploading, waiting, completed});
    manager().updateSessionStatus(uploading.id, Status::Uploading);
    // 0.29 * 100 is 28.999999999999996 in a double, and the expected 28 shows that the percentage
    // is cut, not rounded.
    manager().updateUploadProgress(uploading.id, 0.29);
    // The second item brings a date in another form and a status of its own; its row must pass
    // both on unchanged and still have the green of a finished session.
    cacheServerItems({serverItem(u"s1"_s), [] {
                          QJsonObject item = serverItem(u"s2"_s, u"第二条"_s, u"2025/01/02"_s);
                          item.insert(u"status"_s, u"处理中"_s);
                          item.insert(u"summary"_s, u"摘要"_s);
                          item.insert(u"keypoints"_s, QJsonArray{u"一"_s, u"二"_s});
                          return item;
                      }()});

    bridge().sendCombinedDataToWeb();
    settle();
    ASSERT_EQ(m_view.pushes().size(), 1);
    // Holds the keys that each local row has. lastError, serverId and uploadProgress are added
    // only where a session has them, since the other rows must not have the key at all.
    auto local = [](const LongRecordingSession& s, const char* time, const char* status, const char* colour) {
        return QJsonObject{{u"id"_s, s.id},           {u"timestamp"_s, QString::fromUtf8(time)},
                           {u"duration"_s, u"2:05"_s}, {u"recognizedText"_s, u""_s},
                           {u"status"_s, QString::fromUtf8(status)}, {u"statusColor"_s, QString::fromLatin1(colour)},
                           {u"wordCount"_s, 0},       {u"isLocal"_s, true},
                           {u"uploadAttempts"_s, 3}};
    };
    QJsonObject failedRow = local(withError, "2025年1月1日 08:01", "上传失败", "#FF3B30");
    failedRow.insert(u"lastError"_s, u"网络连接已中断。"_s);
    failedRow.insert(u"serverId"_s, u"srv-9"_s);
    QJsonObject uploadingRow = local(uploading, "2025年1月1日 08:02", "上传中", "#007AFF");
    uploadingRow.insert(u"uploadProgress"_s, 28);
    // The queues hold 3 + 1 + 1 = 5 rows, yet totalCount is 6: the completed session f counts
    // there but is listed in no queue, nor in completedSessions, which takes only the two cached
    // server items. wordCount is 5 for the three characters of 第二条 too, so it is not that text's
    // length.
    const QJsonObject expected{
        {u"pendingQueue"_s,
         QJsonObject{
             {u"failed"_s, QJsonArray{local(newFailed, "2025年1月1日 08:03", "上传失败", "#FF3B30"),
                                      local(sameTimeFailed, "2025年1月1日 08:03", "上传失败", "#FF3B30"), failedRow}},
             {u"uploading"_s, QJsonArray{uploadingRow}},
             {u"pending"_s, QJsonArray{local(waiting, "2025年1月1日 08:04", "待上传", "#FF9500")}},
             {u"totalCount"_s, 6},
             {u"hasIssues"_s, true},
         }},
        {u"completedSessions"_s,
         QJsonArray{
             QJsonObject{{u"id"_s, u"s1"_s}, {u"timestamp"_s, u"2025年1月2日 11:04"_s}, {u"duration"_s, u"2:05"_s},
                         {u"recognizedText"_s, u"服务器文本"_s}, {u"status"_s, u"已完成"_s}, {u"statusColor"_s, u"#34C759"_s},
                         {u"wordCount"_s, 5}, {u"isLocal"_s, false}, {u"serverId"_s, u"s1"_s}},
             QJsonObject{{u"id"_s, u"s2"_s}, {u"timestamp"_s, u"2025/01/02"_s}, {u"duration"_s, u"2:05"_s},
                         {u"recognizedText"_s, u"第二条"_s}, {u"status"_s, u"处理中"_s}, {u"statusColor"_s, u"#34C759"_s},
                         {u"wordCount"_s, 5}, {u"isLocal"_s, false}, {u"serverId"_s, u"s2"_s}, {u"summary"_s, u"摘要"_s},
                         {u"keypoints"_s, QJsonArray{u"一"_s, u"二"_s}}},
         }},
        {u"isRecording"_s, false},
        {u"isPaused"_s, false},
        {u"hasMore"_s, false},
    };
    // Compares the whole object: an extra or missing key fails, and so does a different order of
    // rows, while the order of keys in an object does not matter.
    EXPECT_EQ(m_view.pushes()[0], expected) << QJsonDocument(m_view.pushes()[0]).toJson().toStdString();
    EXPECT_TRUE(bridgePrinted(u"待处理队列 - 失败: 3, 上传中: 1, 待上传: 1"_s));

    // While recording: the duration. (Its timer reschedules itself: only the view answers here.)
    manager().startLongRecording();
    bridge().sendCombinedDataToWeb();
    m_view.answerPending();
    const QJsonObject recording = m_view.pushes().last();
    EXPECT_TRUE(recording[u"isRecording"_s].toBool());
    EXPECT_EQ(recording[u"recordingDuration"_s].toString(), u"00:00"_s);
    manager().stopLongRecording();
}

TEST_F(WebHistoryPushTest, ServerPagesReplaceThenAppendAndALoadDuringALoadIsDropped)
{
    m_loggedIn = true;
    auto ids = [this] {
        QStringList listed;
        for (const LongAudioItem& item : bridge().serverHistoryCache())
            listed.append(item.id);
        return listed;
    };
    serveHistory(1, {serverItem(u"a"_s), serverItem(u"b"_s)}, true);
    post(u"refreshData"_s);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !bridge().serverHistoryCache().isEmpty(); }));
    EXPECT_EQ(ids(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_TRUE(bridge().hasMorePages());

    serveHistory(2, {serverItem(u"c"_s)}, false);
    post(u"loadMore"_s);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return bridge().currentPage() == 2; }));
    // Page 2 is added behind page 1, whereas a load of page 1 replaces the whole cache, as the
    // single d shows further down.
    EXPECT_EQ(ids(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_FALSE(bridge().hasMorePages());
    post(u"loadMore"_s); // no more pages: nothing is asked
    EXPECT_FALSE(bridge().isLoadingHistory());

    server().setReply("GET", u"qasr/long_history/1/20"_s,
                      FakeApiServer::Reply{.body = historyPage({serverItem(u"d"_s)}, false), .fault = FakeApiServer::Fault::Delay,
                                           .delay = 200ms});
    int completions = 0;
    // The dropped call never runs its callback, so a caller cannot count on being called back. The
    // two requests found at the end are the refresh and the first of these loads.
    bridge().loadServerHistory(1, [&] { ++completions; });
    bridge().loadServerHistory(1, [&] { ++completions; });
    EXPECT_TRUE(bridgePrinted(u"正在加载中，跳过重复请求"_s));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return completions > 0; }));
    TestEnvironment::spin(100ms);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ids(), QStringList{u"d"_s});
    EXPECT_EQ(bridge().currentPage(), 1);
    EXPECT_EQ(server().requests(u"qasr/long_history/1/20"_s).size(), 2);
}

TEST_F(WebHistoryPushTest, AFailedLoadKeepsTheCacheAndStillPushes)
{
    m_loggedIn = true;
    cacheServerItems({serverItem(u"kept"_s)});
    server().setReply("GET", u"qasr/long_history/1/20"_s, FakeApiServer::json(R"({"code":500,"msg":"忙"})", 500));
    post(u"refreshData"_s);
    settle();
    // Pushes made so far are left out, so that the wait ends only on one that comes after this
    // point.
    const qsizetype before = m_view.pushes().size();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        settle();
        return m_view.pushes().size() > before;
    }));
    EXPECT_EQ(bridge().serverHistoryCache().size(), 1);
    EXPECT_EQ(m_view.pushes().last()[u"completedSessions"_s].toArray()[0][u"id"_s].toString(), u"kept"_s);
    EXPECT_TRUE(bridgePrinted(u"错误详情: 忙"_s));
}

TEST_F(WebHistoryPushTest, AnUploadSuccessReloadsTheFirstPageWhenSignedIn)
{
    serveHistory(1, {serverItem(u"new"_s)});
    // Signed out has to come first: the request log is not cleared between passes, so 0 and then 1
    // holds only in this order.
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        m_loggedIn = signedIn;
        const qsizetype before = m_view.pushes().size();
        bridge(); // listening from now on
        manager().postUploadSuccess(u"srv-1"_s);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            settle();
            return m_view.pushes().size() > before;
        }));
        EXPECT_EQ(server().requests(u"qasr/long_history/1/20"_s).size(), signedIn ? 1 : 0);
    }
    EXPECT_EQ(bridge().serverHistoryCache().size(), 1);
}

TEST_F(WebHistoryPushTest, ContinuationsOfADestroyedBridgeDoNothing)
{
    m_view.updateFunctionType = u"undefined"_s;
    server().setReply("GET", u"qasr/long_history/1/20"_s,
                      FakeApiServer::Reply{.body = historyPage({}, false), .fault = FakeApiServer::Fault::Delay, .delay = 100ms});
    bool completed = false;
    bridge().sendDataToWeb();
    bridge().loadServerHistory(1, [&completed] { completed = true; });
    m_view.answerPending(); // the retry is scheduled
    // Destroyed while the retry still waits on its timer. Neither that timer nor a reply 100 ms
    // late may act for the bridge that is gone: no second type test, no callback.
    m_bridge.reset();
    settle();
    TestEnvironment::spin(300ms);
    EXPECT_FALSE(completed);
    EXPECT_EQ(typeTests(), 1);
}

TEST_F(WebHistoryPushTest, ServerRecordsGoWithTheLoginThatLoadedThem)
{
    const QString firstPage = u"qasr/long_history/1/20"_s;
    // Reads the ids from the last push, which is what the page was sent, not from the cache. With
    // no push at all, value(-1) gives an empty object and so an empty list.
    const auto listed = [this] {
        QStringList ids;
        for (const QJsonValue& row : m_view.pushes().value(m_view.pushes().size() - 1)[u"completedSessions"_s].toArray())
            ids.append(row[u"id"_s].toString());
        return ids;
    };
    m_loggedIn = true;
    LoginSteps::signIn(u"token-a"_s, false);
    serveHistory(1, {serverItem(u"a1"_s)}, true);
    serveHistory(2, {serverItem(u"a2"_s)});
    post(u"refreshData"_s);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !bridge().serverHistoryCache().isEmpty(); }));
    post(u"loadMore"_s);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return bridge().currentPage() == 2; }));
    settle();
    ASSERT_EQ(listed(), (QStringList{u"a1"_s, u"a2"_s}));

    // Signed out: the page is sent the data without them, and paging starts afresh.
    m_loggedIn = false;
    LoginSteps::signOut();
    settle();
    EXPECT_TRUE(bridge().serverHistoryCache().isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    // Page 2 had been loaded, so a page number left as it was would make the next login's loadMore
    // skip part of its list.
    EXPECT_EQ(bridge().currentPage(), 1);
    EXPECT_TRUE(bridge().hasMorePages());

    // The next login's first page, with its token, once it has signed in.
    serveHistory(1, {serverItem(u"b1"_s)});
    m_loggedIn = true;
    LoginSteps::signIn(u"token-b"_s);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        settle();
        return listed() == QStringList{u"b1"_s};
    }));
    EXPECT_EQ(server().requests(firstPage).last().header("Authorization"), QByteArray("Bearer token-b"));
}

TEST_F(WebHistoryPushTest, AServerPageForALoginThatIsGoneIsDropped)
{
    for (const LoginSteps::LoginChange& change : LoginSteps::kLoginChanges) {
        SCOPED_TRACE(change.name);
        m_loggedIn = true;
        LoginSteps::signIn(u"token-a"_s, false);
        // Left from the pass before, the printed message and the logged request would end the two
        // waits below at once.
        m_printed.clear();
        server().clearRequests();
        server().setReply("GET", u"qasr/long_history/1/20"_s,
                          FakeApiServer::Reply{.body = historyPage({serverItem(u"a1"_s)}, false),
                                               .fault = FakeApiServer::Fault::Delay, .delay = 300ms});
        bool completed = false;
        bridge().loadServerHistory(1, [&completed] { completed = true; });
        // The login may change only once the request has reached the server; the 300 ms delay then
        // keeps the reply outstanding during the change.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !server().requests().isEmpty(); }));
        m_loggedIn = change.signsInAgain;
        change.happen();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return bridgePrinted(u"登录已变更，丢弃上一个登录的服务器记录"_s); }));
        // The late page is neither cached nor reported to the caller. From the second pass on, the
        // b1 cached at the end of the previous pass must be gone too.
        EXPECT_FALSE(completed);
        EXPECT_TRUE(bridge().serverHistoryCache().isEmpty());

        // What came late holds up no load of the login of now.
        serveHistory(1, {serverItem(u"b1"_s)});
        cacheServerItems({serverItem(u"b1"_s)});
        EXPECT_EQ(bridge().serverHistoryCache().value(0).id, u"b1"_s);
    }
}
