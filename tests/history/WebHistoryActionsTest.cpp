// The page's messages that act on recordings, against the fake server and the fake panels.

#include "history/BridgeFixture.h"
#include "support/AudioFixtures.h"
#include "support/FileModes.h"

#include <QDir>

namespace {

// A page's post to a handler, with the body's fields.
QJsonObject body(std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    // Inserting a key again replaces its value, so a field given twice keeps the last one.
    QJsonObject object;
    for (const auto& [key, value] : fields)
        object.insert(key, value);
    return object;
}

QJsonObject withId(const QString& id)
{
    return body({{u"sessionId"_s, id}});
}

// The tests post a page's message, let queued work run with settle() where there is any, and read
// the effects from the scripts the view received, the fake panels and the server's requests.
// Checks made right after post() without settle() therefore also pin that the effect is immediate.
class WebHistoryActionsTest : public BridgeFixture {
protected:
    // A listed session with text, attempted often enough that nothing uploads it by itself.
    LongRecordingSession listedSession(const QString& name, const QString& text = {}, std::optional<QString> serverId = {})
    {
        // Three attempts is where the pending pass stops taking an UploadFailed session.
        LongRecordingSession session = importedSession(name, Status::UploadFailed, 3);
        // Session times count seconds from 2001-01-01 UTC, not from 1970: 757382460 + 978307200 =
        // 1735689660 in Unix time.
        session.timestamp = 757382460.0; // 2025-01-01 00:01:00 UTC
        session.recognizedText = text;
        session.serverId = serverId;
        manager().addUploadedSession(session);
        return session;
    }
    // The arguments the page's guarded function received, as JSON.
    QList<QJsonObject> guardedCalls(const QString& function) const
    {
        // Both places of the name are filled by the one arg() call, and the prefix ends just
        // before the argument, so what follows it is the JSON.
        const QString prefix = u"if (typeof window.%1 === 'function') { window.%1("_s.arg(function);
        QList<QJsonObject> calls;
        // The four characters chopped off are the closing "); }" of the guarded call. An argument
        // that is not a JSON object shows up as an empty object.
        for (const QString& script : m_view.scriptsStartingWith(prefix))
            calls.append(QJsonDocument::fromJson(script.mid(prefix.size()).chopped(4).toUtf8()).object());
        return calls;
    }
    // The detail objects sent to window.updateDetailData, in order.
    QList<QJsonValue> detailsSent() const
    {
        QList<QJsonValue> sent;
        for (const QString& script : m_view.scripts) {
            // The script that carries a detail is recognised by the message of its fallback
            // branch, so a change to that wording would make this helper miss it.
            if (script.contains(u"[WebBridge] updateDetailData function not found"_s)) {
                // The script ends by calling a function expression, so its argument starts after
                // the last "})(" and ends before the closing parenthesis.
                const QString argument = script.mid(script.lastIndexOf(u"})("_s) + 3).trimmed().chopped(1);
                sent.append(QJsonDocument::fromJson(argument.toUtf8()).object());
            } else if (script == u"if (typeof window.updateDetailData === 'function') { window.updateDetailData(null); }"_s) {
                // The null for an unknown recording travels in a short guarded call of its own,
                // matched here in full.
                sent.append(QJsonValue::Null);
            }
        }
        return sent;
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test carries on.
    void awaitPrinted(const QString& line)
    {
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return bridgePrinted(line); })) << line.toStdString();
    }
};

} // namespace

TEST_F(WebHistoryActionsTest, DeletingALocalSessionWithoutServerIdIsAtOnce)
{
    // A missing server id and an empty one must both count as having no server record.
    for (const std::optional<QString>& serverId : {std::optional<QString>(), std::optional(u""_s)}) {
        const LongRecordingSession session = listedSession(u"a.m4a"_s, {}, serverId);
        post(u"deleteSession"_s, withId(session.id));
        // Checked without waiting, because with no server to ask the deletion is finished when
        // post() returns.
        EXPECT_FALSE(listed(session.id));
        EXPECT_FALSE(QFile::exists(session.audioFilePath));
        EXPECT_FALSE(journal().contains(session.id.toUtf8()));
        EXPECT_TRUE(bridgePrinted(u"本地记录已删除（无服务器记录）"_s));
        EXPECT_EQ(m_view.scriptsStartingWith(u"typeof window.updateHistoryData"_s).size(), 1);
        // Cleared so that the count of one list update holds for each session by itself.
        m_view.scripts.clear();
    }
    EXPECT_TRUE(server().requests().isEmpty());
}

// The local copy goes whether the server deletes the record or cannot be reached, but the cached
// server row goes only when the server has confirmed.
TEST_F(WebHistoryActionsTest, ALocalSessionWithServerIdGoesAfterTheServersReplyWhateverItIs)
{
    cacheServerItems({serverItem(u"srv-1"_s), serverItem(u"other"_s)});
    server().setReply("DELETE", u"qasr/long_audio/srv-1"_s, FakeApiServer::json("", 204));
    struct Case {
        const char* name;
        QUrl api;
        qsizetype cachedAfter;
    };
    // The order matters: the refused request leaves both cached rows in place, so srv-1 is still
    // there for the second case to remove, taking the cache from 2 to 1.
    const Case cases[] = {
        {"server down", refusingBaseUrl(), 2},
        {"deleted", server().baseUrl(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LongRecordingSession session = listedSession(u"%1.m4a"_s.arg(&c - cases), {}, u"srv-1"_s);
        pointApiAt(c.api);
        post(u"deleteSession"_s, withId(session.id));
        EXPECT_TRUE(listed(session.id)) << "the server is asked first";
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !listed(session.id); }));
        EXPECT_FALSE(QFile::exists(session.audioFilePath));
        EXPECT_FALSE(journal().contains(session.id.toUtf8()));
        EXPECT_EQ(bridge().serverHistoryCache().size(), c.cachedAfter);
        EXPECT_TRUE(bridgePrinted(u"本地记录已删除"_s));
    }
    // Two deletions but one request, since the first case pointed at an address that refuses
    // connections.
    EXPECT_EQ(server().requests(u"qasr/long_audio/srv-1"_s).size(), 1);
    // The loading indicator belongs to records that exist only on the server; a local session is
    // deleted without it.
    EXPECT_TRUE(m_view.scriptsStartingWith(u"if (typeof window.showLoadingIndicator"_s).isEmpty());
}

TEST_F(WebHistoryActionsTest, AServerOnlyRecordShowsTheIndicatorAndHidesItBeforeTheResult)
{
    cacheServerItems({serverItem(u"s1"_s), serverItem(u"s2"_s)});
    server().setReply("DELETE", u"qasr/long_audio/s1"_s, FakeApiServer::json(R"({"code":1})", 500));
    post(u"deleteSession"_s, withId(u"s1"_s));
    // The indicator is the only script before the reply. The other two come with it, in a fixed
    // order: hide first, then the result, so that the error is not shown beneath a running
    // indicator.
    ASSERT_EQ(m_view.scripts.size(), 1);
    EXPECT_EQ(m_view.scripts[0], u"if (typeof window.showLoadingIndicator === 'function') { window.showLoadingIndicator('正在删除...'); }"_s);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_view.scripts.size() == 3; }));
    EXPECT_EQ(m_view.scripts[1], u"if (typeof window.hideLoadingIndicator === 'function') { window.hideLoadingIndicator(); }"_s);
    // The words for failure appear twice because the page's prefix is put before an error that
    // already begins with them.
    EXPECT_EQ(m_view.scripts[2], u"if (typeof window.showError === 'function') { window.showError('删除失败: 删除失败，状态码: 500'); } "
                                 "else { alert('删除失败: 删除失败，状态码: 500'); }"_s);
    // A refused deletion leaves the cache as it was, so the record stays on the page and can be
    // deleted again.
    EXPECT_EQ(bridge().serverHistoryCache().size(), 2);

    server().setReply("DELETE", u"qasr/long_audio/s1"_s, FakeApiServer::json("", 200));
    m_view.scripts.clear();
    post(u"deleteSession"_s, withId(u"s1"_s));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return bridge().serverHistoryCache().size() == 1; }));
    // The cache shrinks as soon as the reply is handled, while the push to the page is still
    // queued; settle() lets it out.
    settle();
    EXPECT_EQ(m_view.scripts[1], u"if (typeof window.hideLoadingIndicator === 'function') { window.hideLoadingIndicator(); }"_s);
    ASSERT_EQ(m_view.pushes().size(), 1);
    EXPECT_EQ(m_view.pushes()[0][u"completedSessions"_s].toArray()[0][u"id"_s].toString(), u"s2"_s);
}

TEST_F(WebHistoryActionsTest, DeletingAnUnknownIdOrWithoutIdChangesNothing)
{
    const LongRecordingSession kept = listedSession(u"a.m4a"_s);
    post(u"deleteSession"_s, withId(u"nobody"_s));
    EXPECT_TRUE(bridgePrinted(u"WARNING: 未找到会话: nobody"_s));
    // The body here is a plain string instead of an object, which must be treated like an object
    // without the field.
    post(u"deleteSession"_s, QJsonValue(u"goBack"_s));
    EXPECT_TRUE(bridgePrinted(u"ERROR: 没有 sessionId"_s));
    EXPECT_TRUE(listed(kept.id));
    EXPECT_TRUE(m_view.scripts.isEmpty());
    EXPECT_TRUE(server().requests().isEmpty());
}

// Each post must give exactly one onUploadComplete, for success and failure alike. A success is
// also checked on disk and in the session list, and a failure must add no session.
TEST_F(WebHistoryActionsTest, PageUploadsLandInTheRecordingsFolderAndTellThePage)
{
    // With no answer the uploads stay in flight, so the sessions are still listed as Uploading
    // when they are checked.
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    // 800 mono samples at 8000 per second make 0.1 s, the duration the audio cases expect.
    const QByteArray wav = AudioFixtures::wav(std::vector<qint16>(800, 100), 8000, 1); // 0.1 s
    const QString base64 = QString::fromLatin1(wav.toBase64());
    struct Case {
        const char* name;
        QJsonObject body;
        std::optional<QString> error;  // none: success
        QString storedEnding;          // of the stored file's name
        double duration = 0;
    };
    // The fileSize field must be present but is not compared with the data: several cases claim 1
    // byte and succeed. An extension that is missing or holds odd characters is dropped, leaving a
    // name that ends in a bare dot, and data that is no audio is stored with a duration of 0.
    const Case cases[] = {
        {"data address", body({{u"fileName"_s, u"会议.wav"_s}, {u"fileSize"_s, wav.size()}, {u"fileType"_s, u"audio/wav"_s},
                               {u"fileData"_s, u"data:audio/wav;base64,"_s + base64}}),
         {}, u".wav"_s, 0.1},
        {"plain Base64, no type", body({{u"fileName"_s, u"x.WAV"_s}, {u"fileSize"_s, 1}, {u"fileData"_s, base64}}), {}, u".WAV"_s, 0.1},
        {"no extension", body({{u"fileName"_s, u"voice"_s}, {u"fileSize"_s, 1}, {u"fileData"_s, base64}}), {}, u"."_s, 0.1},
        {"path and odd extension", body({{u"fileName"_s, u"../a.b/c.m4a;rm"_s}, {u"fileSize"_s, 1}, {u"fileData"_s, base64}}),
         {}, u"."_s, 0.1},
        {"not audio", body({{u"fileName"_s, u"n.mp3"_s}, {u"fileSize"_s, 4}, {u"fileData"_s, u"AAAAAA=="_s}}), {}, u".mp3"_s, 0},
        {"line break", body({{u"fileName"_s, u"a.wav"_s}, {u"fileSize"_s, 1}, {u"fileData"_s, base64.left(8) + u"\n"_s + base64.mid(8)}}),
         u"文件数据解析失败"_s},
        {"no fileSize", body({{u"fileName"_s, u"a.wav"_s}, {u"fileData"_s, base64}}), u"文件参数不完整"_s},
        {"no fileName", body({{u"fileSize"_s, 1}, {u"fileData"_s, base64}}), u"文件参数不完整"_s},
        {"over the cap", body({{u"fileName"_s, u"a.wav"_s}, {u"fileSize"_s, 1}, {u"fileData"_s, QString(u'A').repeated(5600)}}),
         u"文件过大（上限 200 MB）"_s},
    };
    // The cap lies between the two sizes used: the 5600 characters of the last case decode to 5600
    // / 4 * 3 = 4200 bytes, above 4000, while the 0.1 s recording stays below it. The error still
    // names 200 MB, as its text does not follow the cap.
    m_uploadCap = 4000;
    // Under this umask an ordinary new file would be 0644, so the 0600 below can only come from
    // the code that stores it.
    const FileModes::ScopedUmask umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view.scripts.clear();
        m_printed.clear();
        const qsizetype before = manager().recordingSessions().size();
        post(u"uploadAudioFile"_s, c.body);
        const QList<QJsonObject> results = guardedCalls(u"onUploadComplete"_s);
        ASSERT_EQ(results.size(), 1);
        // The whole object is compared, so a success must carry no error field and a failure
        // nothing besides its message.
        QJsonObject expected{{u"success"_s, !c.error}};
        if (c.error)
            expected.insert(u"error"_s, *c.error);
        EXPECT_EQ(results[0], expected);
        for (const QString& line : m_printed)
            EXPECT_FALSE(line.contains(base64.left(40))) << "Base64 in: " << line.toStdString().substr(0, 200);
        if (c.error) {
            EXPECT_EQ(manager().recordingSessions().size(), before);
            continue;
        }
        // A new session is put at the front of the list.
        const LongRecordingSession added = manager().recordingSessions().first();
        EXPECT_EQ(QFileInfo(added.audioFilePath).absolutePath(), QFileInfo(recordings(u"x"_s)).absolutePath());
        // The stored name is built anew and takes at most the extension from the page, so the
        // "../a.b/" of the fourth case cannot lead out of the folder.
        EXPECT_TRUE(QFileInfo(added.audioFilePath).fileName().startsWith(u"upload_"_s));
        EXPECT_TRUE(added.audioFilePath.endsWith(c.storedEnding)) << added.audioFilePath.toStdString();
        EXPECT_EQ(added.status, Status::Uploading);
        EXPECT_DOUBLE_EQ(added.duration, c.duration);
        EXPECT_EQ(added.recognizedText, QString());
        EXPECT_EQ(FileModes::permissions(added.audioFilePath), 0600) << "the user's alone";
        EXPECT_EQ(m_scheduled.back().delay, 500ms);
    }
    // Five of the nine cases succeed, and each of those must reach the server once.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return server().requests(u"qasr/recognize_long"_s).size() == 5; }));
}

TEST_F(WebHistoryActionsTest, ExportWritesUtf8AndProposesOneSafeFileName)
{
    const LongRecordingSession local = listedSession(u"a.m4a"_s, u"第一行\n第二行"_s);
    // The date holds slashes and a control character, U+0007, between day and hour. Each of them
    // must become an underscore in the proposed name, while the colon stays.
    QJsonObject dated = serverItem(u"s1"_s, u"服务器文本"_s, u"2025/01/02\u000703:04"_s);
    cacheServerItems({dated, serverItem(u"empty"_s, u""_s)});
    QTemporaryDir out(TestEnvironment::home() + u"/export-XXXXXX"_s);

    m_panels.savePath = out.filePath(u"saved.txt"_s);
    post(u"exportText"_s, withId(local.id));
    EXPECT_TRUE(m_panels.proposedNames.isEmpty()) << "the dialog is queued";
    settle();
    // A local session's name is made from its timestamp with the zone written out; a server
    // record's name uses the server's date text instead.
    ASSERT_EQ(m_panels.proposedNames, QStringList{u"录音_2025-01-01 00:01:00 +0000.txt"_s});
    QFile saved(out.filePath(u"saved.txt"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Comparing the raw bytes shows that the file has no byte order mark and that its line break
    // is unchanged.
    EXPECT_EQ(saved.readAll(), u"第一行\n第二行"_s.toUtf8());
    ASSERT_EQ(m_panels.alerts.size(), 1);
    EXPECT_EQ(m_panels.alerts[0].title, u"导出成功"_s);
    EXPECT_EQ(m_panels.alerts[0].message, u"文本已导出到：saved.txt"_s);
    EXPECT_EQ(m_panels.alerts[0].style, HistoryPanels::AlertStyle::Informational);

    // The folder "missing" does not exist, so the dialog returns a path that cannot be written.
    m_panels.savePath = out.filePath(u"missing/folder.txt"_s);
    post(u"exportText"_s, withId(u"s1"_s));
    settle();
    EXPECT_EQ(m_panels.proposedNames.last(), u"录音_2025_01_02_03:04.txt"_s);
    ASSERT_EQ(m_panels.alerts.size(), 2);
    EXPECT_EQ(m_panels.alerts[1].title, u"导出失败"_s);
    EXPECT_FALSE(m_panels.alerts[1].message.isEmpty());

    m_panels.savePath.reset(); // cancelled
    post(u"exportText"_s, withId(local.id));
    post(u"exportText"_s, withId(u"empty"_s));
    post(u"exportText"_s, withId(u"nobody"_s));
    settle();
    // The cancelled export did open the dialog, which makes three, but raises no alert. The record
    // with empty text and the unknown id never get as far as the dialog.
    EXPECT_EQ(m_panels.proposedNames.size(), 3);
    EXPECT_EQ(m_panels.alerts.size(), 2);
    EXPECT_TRUE(bridgePrinted(u"No text to export for session: nobody"_s));
}

// Years 1 to 9999 are the range that gets a date, and anything beyond it falls back to the bare
// name. The table tests both ends, one second past each, and values no date can hold.
TEST_F(WebHistoryActionsTest, AJournalTimeThatIsNoDateNamesTheExportWithoutOne)
{
    // Unix seconds less the 2001 reference give the value a session stores.
    const double first = -62135596800.0 - LongRecordingSession::kReferenceDateSince1970; // 0001-01-01 00:00:00
    const double last = 253402300799.0 - LongRecordingSession::kReferenceDateSince1970;  // 9999-12-31 23:59:59
    const struct {
        double timestamp;
        QString name;
    } cases[] = {
        {0, u"录音_2001-01-01 00:00:00 +0000.txt"_s},
        {first, u"录音_0001-01-01 00:00:00 +0000.txt"_s},
        {last + 0.5, u"录音_9999-12-31 23:59:59 +0000.txt"_s},
        {first - 1, u"录音.txt"_s},
        {last + 1, u"录音.txt"_s},
        {1e16, u"录音.txt"_s},
        {1e300, u"录音.txt"_s},
        {-1e300, u"录音.txt"_s},
        {std::numeric_limits<double>::infinity(), u"录音.txt"_s},
        {-std::numeric_limits<double>::infinity(), u"录音.txt"_s},
        {std::numeric_limits<double>::quiet_NaN(), u"录音.txt"_s},
        {9.2233720368547758e15, u"录音.txt"_s}, // seconds whose milliseconds overflow
    };
    // With this choice the share menu leads to the same save dialog, so both messages must propose
    // the same name.
    m_panels.shareChoice = HistoryPanels::ShareChoice::SaveAsText;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        LongRecordingSession session = importedSession(Uuid::newText() + u"_a.m4a"_s, Status::UploadFailed, 3);
        session.timestamp = c.timestamp;
        session.recognizedText = u"文本"_s;
        manager().addUploadedSession(session);
        m_panels.proposedNames.clear();
        post(u"exportText"_s, withId(session.id));
        post(u"shareSession"_s, withId(session.id));
        settle();
        // One name comes from the export and one from the share; a single entry would mean that
        // one of them never opened its dialog.
        EXPECT_EQ(m_panels.proposedNames, QStringList({c.name, c.name}));
    }
}

// The text is copied as a fallback here. When the mail does open, the clipboard is left alone, as
// the share menu's test shows.
TEST_F(WebHistoryActionsTest, AMailThatDoesNotOpenLeavesTheTextOnTheClipboardAndSaysSo)
{
    const QString text = u"周会纪要：讨论了路线图。"_s;
    cacheServerItems({serverItem(u"s1"_s, text)});
    m_mailOpens = false;
    m_panels.shareChoice = HistoryPanels::ShareChoice::Mail;
    post(u"shareSession"_s, withId(u"s1"_s));
    settle();
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_panels.clipboard, QStringList{text});
    ASSERT_EQ(m_panels.alerts.size(), 1);
    EXPECT_EQ(m_panels.alerts[0].title, u"无法打开邮件"_s);
    EXPECT_EQ(m_panels.alerts[0].message, u"文本已复制到剪贴板，可粘贴到邮件中。"_s);
}

TEST_F(WebHistoryActionsTest, TheShareMenuCopiesSavesOrMails)
{
    cacheServerItems({serverItem(u"s1"_s, u"a & b = c"_s)});
    QTemporaryDir out(TestEnvironment::home() + u"/share-XXXXXX"_s);
    m_panels.savePath = out.filePath(u"shared.txt"_s);
    for (const auto choice : {HistoryPanels::ShareChoice::Copy, HistoryPanels::ShareChoice::SaveAsText, HistoryPanels::ShareChoice::Mail}) {
        m_panels.shareChoice = choice;
        post(u"shareSession"_s, withId(u"s1"_s));
        // Settled within the loop, since the menu is queued and the next round changes the choice
        // it returns.
        settle();
    }
    EXPECT_EQ(m_panels.shareMenus, 3);
    // One entry after three choices: neither saving nor an opened mail touches the clipboard.
    EXPECT_EQ(m_panels.clipboard, QStringList{u"a & b = c"_s});
    // The server's own date goes into the name as it stands, without the zone a local session's
    // name has.
    EXPECT_EQ(m_panels.proposedNames, QStringList{u"录音_2025-01-02 03:04:05.txt"_s});
    EXPECT_TRUE(QFile::exists(out.filePath(u"shared.txt"_s)));
    ASSERT_EQ(m_opened.size(), 1);
    // Everything special in the text is percent-encoded. A bare & would end the body field of the
    // mailto address, and a plus sign could be taken literally where a space was meant.
    EXPECT_EQ(m_opened[0].toEncoded(), "mailto:?body=a%20%26%20b%20%3D%20c");

    // The text can be named by a session id or given directly by the page; both must work.
    post(u"copyText"_s, body({{u"sessionId"_s, u"s1"_s}}));
    post(u"copyText"_s, body({{u"text"_s, u"复制我"_s}}));
    settle();
    EXPECT_EQ(m_panels.clipboard, (QStringList{u"a & b = c"_s, u"复制我"_s}));
}

// Loading the page and asking the server start together, and nothing is sent before the 0.8 s
// delay has run, so that the page is there to receive it. What is sent then depends on whether the
// server's detail has come. The sections share one view, so each clears the scripts first, but
// loadedPages keeps growing.
TEST_F(WebHistoryActionsTest, NavigateToDetailLoadsThePageAndSendsTheBestDataAfterTheDelay)
{
    const LongRecordingSession local = listedSession(u"a.m4a"_s, u"本地"_s);
    cacheServerItems({serverItem(u"fast"_s), serverItem(u"slow"_s), serverItem(u"left"_s)});
    // The capital ID is a placeholder replaced for each record; the replacement is case-sensitive,
    // so the lower-case "id" key stays.
    const QByteArray detail = R"({"code":0,"data":{"id":"ID","text":"详情文本","words_count":9,"created_at":"2025-01-02 03:04:05",)"
                              R"("audio_duration":61.5,"audio_url":"https://cdn.example/a.m4a"}})";
    server().setReply("GET", u"qasr/long_audio/fast"_s, FakeApiServer::json(QByteArray(detail).replace("ID", "fast")));
    // This delay passes in real time, while settle() runs the 0.8 s job without waiting for it.
    // That is how the row can go out before the reply here.
    server().setReply("GET", u"qasr/long_audio/slow"_s,
                      FakeApiServer::Reply{.body = QByteArray(detail).replace("ID", "slow"), .fault = FakeApiServer::Fault::Delay,
                                           .delay = 300ms});
    server().setReply("GET", u"qasr/long_audio/left"_s,
                      FakeApiServer::Reply{.body = QByteArray(detail).replace("ID", "left"), .fault = FakeApiServer::Fault::Delay,
                                           .delay = 300ms});
    const QUrl detailPage(u"qrc:/web/recording_detail.html"_s);

    // A local session: its row after 0.8 s.
    post(u"navigateToDetail"_s, withId(local.id));
    EXPECT_EQ(m_view.loadedPages, QList<QUrl>{detailPage});
    EXPECT_TRUE(detailsSent().isEmpty());
    // The result lists the delays of the jobs that were run, so it also shows that nothing else
    // was scheduled.
    EXPECT_EQ(settle(), std::vector<std::chrono::milliseconds>{800ms});
    ASSERT_EQ(detailsSent().size(), 1);
    QJsonObject row = detailsSent()[0].toObject();
    EXPECT_EQ(row.size(), 13);
    EXPECT_EQ(row[u"isLocal"_s], true);
    EXPECT_EQ(row[u"audioUrl"_s], QJsonValue::Null);
    EXPECT_EQ(row[u"recognizedText"_s], u"本地"_s);

    // A fast server: only its detail goes out, after the delay.
    m_view.scripts.clear();
    post(u"navigateToDetail"_s, withId(u"fast"_s));
    awaitPrinted(u"Got server detail for session: fast"_s);
    // The detail has arrived but is held back until the delay runs.
    EXPECT_TRUE(detailsSent().isEmpty());
    settle();
    // One object and not two: a detail that came in time replaces the cached row.
    ASSERT_EQ(detailsSent().size(), 1);
    row = detailsSent()[0].toObject();
    EXPECT_EQ(row[u"audioUrl"_s], u"https://cdn.example/a.m4a"_s);
    // The server's detail carries the status word "completed", the cached row the displayed 已完成;
    // the slow case below uses this to tell the two apart.
    EXPECT_EQ(row[u"status"_s], u"completed"_s);
    EXPECT_EQ(row[u"statusColor"_s], u"#10B981"_s);
    // 61.5 seconds are cut to whole ones, not rounded up to 1:02.
    EXPECT_EQ(row[u"duration"_s], u"1:01"_s);

    // A slow server: the cached row after the delay, the detail when it comes.
    m_view.scripts.clear();
    post(u"navigateToDetail"_s, withId(u"slow"_s));
    settle();
    ASSERT_EQ(detailsSent().size(), 1);
    EXPECT_EQ(detailsSent()[0].toObject()[u"status"_s], u"已完成"_s);
    EXPECT_EQ(detailsSent()[0].toObject()[u"audioUrl"_s], QJsonValue::Null);
    awaitPrinted(u"Got server detail for session: slow"_s);
    // The row was sent first and is not withdrawn; the detail follows as a second update.
    ASSERT_EQ(detailsSent().size(), 2);
    EXPECT_EQ(detailsSent()[1].toObject()[u"recognizedText"_s], u"详情文本"_s);

    // A detail page that has been left: its late detail is dropped.
    m_view.scripts.clear();
    post(u"navigateToDetail"_s, withId(u"left"_s));
    // Moving on to another recording before the reply makes the first navigation stale: only the
    // local row may reach the page.
    post(u"navigateToDetail"_s, withId(local.id));
    awaitPrinted(u"Got server detail for session: left"_s);
    settle();
    ASSERT_EQ(detailsSent().size(), 1);
    EXPECT_EQ(detailsSent()[0].toObject()[u"id"_s], local.id);

    // Back on the list page before the delay: neither the row nor the late detail follows it there.
    m_view.scripts.clear();
    // The previous section printed the same line for "left", so without this the wait below would
    // end at once, before the reply of this section.
    m_printed.clear();
    post(u"navigateToDetail"_s, withId(u"left"_s));
    post(u"navigateToList"_s);
    settle();
    awaitPrinted(u"Got server detail for session: left"_s);
    // Run again after the late reply, in case it had queued something for the page.
    settle();
    EXPECT_TRUE(detailsSent().isEmpty());
    EXPECT_EQ(m_view.pushes().size(), 1) << "the list page still gets its data";

    // No such recording: the page still loads and hears null.
    m_view.scripts.clear();
    post(u"navigateToDetail"_s, withId(u"nobody"_s));
    settle();
    EXPECT_EQ(detailsSent(), QList<QJsonValue>{QJsonValue::Null});
    // Eight loads so far: seven visits to a detail page, the unknown id included, and one return
    // to the list.
    EXPECT_EQ(m_view.loadedPages.size(), 8);

    // Without the page nothing is loaded or sent.
    m_resources = {u"web/recording_history.html"_s};
    m_view.scripts.clear();
    post(u"navigateToDetail"_s, withId(local.id));
    settle();
    EXPECT_TRUE(bridgePrinted(u"ERROR: Cannot find recording_detail.html"_s));
    // The count is unchanged, so the missing page was noticed before any load.
    EXPECT_EQ(m_view.loadedPages.size(), 8);
    EXPECT_TRUE(m_view.scripts.isEmpty());
}

TEST_F(WebHistoryActionsTest, RefreshDetailShowsTheServersDetailAsCompletedElseTheCachedRow)
{
    const LongRecordingSession local = listedSession(u"a.m4a"_s);
    QJsonObject processing = serverItem(u"s1"_s);
    // The cached row gets a status of its own, so that the fallback below can be told from a fresh
    // detail.
    processing.insert(u"status"_s, u"处理中"_s);
    cacheServerItems({processing});
    server().setReply("GET", u"qasr/long_audio/s1"_s,
                      FakeApiServer::json(R"({"code":0,"data":{"id":"s1","text":"新","words_count":1,"created_at":"",)"
                                          R"("audio_duration":1,"status":"processing"}})"));
    post(u"refreshDetail"_s, withId(u"s1"_s));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !guardedCalls(u"onDetailRefreshed"_s).isEmpty(); }));
    QJsonObject refreshed = guardedCalls(u"onDetailRefreshed"_s)[0];
    // The reply says "processing", yet the page is told 已完成: the status of a refreshed detail is
    // not taken from the reply. The empty created_at becomes the text for an unknown time.
    EXPECT_EQ(refreshed[u"status"_s], u"已完成"_s);
    EXPECT_EQ(refreshed[u"timestamp"_s], u"未知时间"_s);
    EXPECT_EQ(refreshed[u"recognizedText"_s], u"新"_s);

    server().setReply("GET", u"qasr/long_audio/s1"_s, FakeApiServer::json(R"({"code":7,"msg":"无"})"));
    post(u"refreshDetail"_s, withId(u"s1"_s));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return guardedCalls(u"onDetailRefreshed"_s).size() == 2; }));
    // A reply with an error code still answers the page, with the cached row, so a refresh never
    // leaves it waiting.
    EXPECT_EQ(guardedCalls(u"onDetailRefreshed"_s)[1][u"status"_s], u"处理中"_s);
    EXPECT_TRUE(bridgePrinted(u"Failed to refresh server detail: 无"_s));

    post(u"refreshDetail"_s, withId(local.id));
    // The third answer is there without waiting, as a local session is answered from its own row.
    EXPECT_EQ(guardedCalls(u"onDetailRefreshed"_s).size(), 3);
    EXPECT_EQ(guardedCalls(u"onDetailRefreshed"_s)[2][u"isLocal"_s], true);
    post(u"refreshDetail"_s);
    EXPECT_TRUE(bridgePrinted(u"Refresh detail: no sessionId"_s));
}

TEST_F(WebHistoryActionsTest, ProcessWithAIOnTheServerThenRefreshes)
{
    m_loggedIn = true;
    cacheServerItems({serverItem(u"s1"_s, u"原文"_s)});
    // Cleared so that the history request counted below can only be the refresh after the AI call.
    server().clearRequests();
    server().setReply("POST", u"qasr/long_audio/ai/s1"_s, FakeApiServer::json(R"({"code":0,"summary":"要点"})"));
    const QJsonObject ai = body({{u"sessionId"_s, u"s1"_s}, {u"apiPath"_s, u"qasr/long_audio/ai/s1"_s}});
    post(u"processWithAI"_s, ai);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !guardedCalls(u"onAIProcessComplete"_s).isEmpty(); }));
    // The answer joins two sources: the text is from the cached record and the summary from the
    // reply.
    EXPECT_EQ(guardedCalls(u"onAIProcessComplete"_s)[0],
              (QJsonObject{{u"success"_s, true},
                           {u"data"_s, QJsonObject{{u"message"_s, u"AI处理完成"_s}, {u"recognizedText"_s, u"原文"_s}, {u"summary"_s, u"要点"_s}}}}));
    EXPECT_TRUE(bridgePrinted(u"Refreshing data from native"_s));
    // A success also fetches the history anew, once, so that the list picks up what the server has
    // stored.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server().requests(u"qasr/long_history/1/20"_s).size() == 1; }));

    server().setReply("POST", u"qasr/long_audio/ai/s1"_s, FakeApiServer::json(R"({"code":3,"msg":"额度不足"})"));
    post(u"processWithAI"_s, ai);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return guardedCalls(u"onAIProcessComplete"_s).size() == 2; }));
    EXPECT_EQ(guardedCalls(u"onAIProcessComplete"_s)[1], (QJsonObject{{u"success"_s, false}, {u"error"_s, u"额度不足"_s}}));
}

// A feature that does not exist must say so and never hand the page an invented result. The
// answers to processWithAI are scripts, checked without settle(); the other messages raise native
// alerts.
TEST_F(WebHistoryActionsTest, NothingIsMadeUpForAIFeatures)
{
    const LongRecordingSession local = listedSession(u"a.m4a"_s, u"五个字文本"_s);
    const LongRecordingSession untranscribed = listedSession(u"b.m4a"_s);
    cacheServerItems({serverItem(u"s1"_s)});
    server().clearRequests();

    post(u"processWithAI"_s, body({{u"sessionId"_s, local.id}, {u"apiPath"_s, u"x"_s}}));
    post(u"processWithAI"_s, withId(u"s1"_s)); // a server record without apiPath takes the local way
    // A session without text gets a different error from the two before it, so the text is looked
    // at before the feature is declared unavailable.
    post(u"processWithAI"_s, withId(untranscribed.id));
    const QJsonObject unavailable{{u"success"_s, false}, {u"error"_s, u"AI处理功能暂不可用"_s}};
    EXPECT_EQ(guardedCalls(u"onAIProcessComplete"_s),
              (QList<QJsonObject>{unavailable, unavailable, {{u"success"_s, false}, {u"error"_s, u"没有找到可处理的文本"_s}}}));

    for (const char* name : {"generateSummary", "extractKeywords", "extractTodos", "viewMindMap", "viewTodoList", "viewAISummary",
                             "generateMindMap"}) {
        post(QString::fromLatin1(name), withId(local.id));
        // The unknown id must raise nothing: fourteen posts in this loop give the seven alerts
        // listed below.
        post(QString::fromLatin1(name), withId(u"nobody"_s));
    }
    post(u"generateSummary"_s, withId(u"s1"_s)); // only local sessions have a summary
    settle();
    QStringList alerts;
    for (const FakeHistoryPanels::Alert& alert : m_panels.alerts)
        alerts.append(alert.title + u" / "_s + alert.message);
    // The alerts come in the order of the posts. Creating and viewing a summary give the same
    // alert, while the two messages about to-do items share their text but not their title.
    EXPECT_EQ(alerts, (QStringList{u"AI总结 / AI总结功能即将推出"_s, u"提取关键词 / 关键词提取功能即将推出"_s,
                                   u"提取待办事项 / 待办事项提取功能即将推出"_s, u"查看脑图 / 脑图功能即将推出"_s,
                                   u"待办事项 / 待办事项提取功能即将推出"_s, u"AI总结 / AI总结功能即将推出"_s,
                                   u"生成思维导图 / 思维导图功能即将推出，敬请期待！"_s}));
    // The notices belong in the native panels, so neither a summary callback nor a script alert
    // may reach the page.
    for (const QString& script : m_view.scripts) {
        EXPECT_FALSE(script.contains(u"onSummaryGenerated"_s)) << script.toStdString();
        EXPECT_FALSE(script.startsWith(u"alert("_s)) << script.toStdString();
    }
    EXPECT_TRUE(server().requests().isEmpty());
}

// Every private text here contains the same two characters, 私密, so that one search over the
// printed lines finds a leak from any of the fields.
TEST_F(WebHistoryActionsTest, ThePrintedLinesShowTheUsersWordsOnlyByTheirLength)
{
    listedSession(u"a.m4a"_s, u"本地的私密转写"_s);
    QJsonObject item = serverItem(u"s1"_s, u"服务器的私密转写"_s);
    item.insert(u"summary"_s, u"私密摘要内容"_s);
    item.insert(u"keypoints"_s, QJsonArray{u"私密要点"_s});
    item.insert(u"topic"_s, u"私密主题"_s);
    cacheServerItems({item});
    // From here on only the lines printed by the push and the copy are looked at.
    m_printed.clear();

    bridge().sendCombinedDataToWeb();
    settle();
    // Both a text and a session id are given, and the text wins: the clipboard check at the end
    // expects it and not the text of s1.
    post(u"copyText"_s, body({{u"text"_s, u"页面复制的私密文字"_s}, {u"sessionId"_s, u"s1"_s}}));
    settle();

    // Lengths count characters: the copied text has 9, and the server's text, shown in the JSON
    // preview, has 8.
    EXPECT_TRUE(bridgePrinted(u"解析成功 - sessionId: s1, text: 长度 9"_s));
    ASSERT_FALSE(m_printed.filter(u"[WebBridge] JSON数据预览: "_s).isEmpty());
    EXPECT_TRUE(m_printed.filter(u"[WebBridge] JSON数据预览: "_s).first().contains(u"\"recognizedText\":\"长度 8\""_s));
    for (const QString& line : std::as_const(m_printed))
        EXPECT_FALSE(line.contains(u"私密"_s)) << line.toStdString();
    // The shortening applies to the printed lines alone; the clipboard receives the words in full.
    EXPECT_EQ(m_panels.clipboard, QStringList{u"页面复制的私密文字"_s});
}
