// The history page's web view on Qt WebEngine: messages over the real web channel, script
// results, navigation and the page's own dialogs.

#include "WebViewFixture.h"

#include "history/JSMessageType.h"
#include "history/WebHistoryBridge.h"
#include "ui/pages/history/WebContentView.h"

#include <QJsonObject>

namespace {

// Tests the history page's host on a real Qt WebEngine view, first alone with a recorder for its
// messages and then with a WebHistoryBridge behind it. A post in the page crosses the web channel
// and reaches the handler of its name some time later, so the tests register handlers, load a
// page, run a script and then wait for the outcome. Where nothing may arrive, a later event that
// must arrive shows when it is time to look.
const QUrl kBlankPage(u"qrc:/test-pages/blank.html"_s);

// The body is pasted in as JavaScript source: a text has to bring its own quotes, and an empty
// string makes a call without an argument.
QString postScript(const QString& name, const QString& body)
{
    // The literal at the end becomes the value of the script, so a caller that reads "posted"
    // knows that the call before it did not throw.
    return u"window.webkit.messageHandlers.%1.postMessage(%2); 'posted'"_s.arg(name, body);
}

class HistoryWebHostTest : public WebViewFixture {};

// A bridge on the real view, as the page's messages reach it.
class BridgeOnWebViewTest : public WebViewFixture {
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        m_bridge = std::make_unique<WebHistoryBridge>(WebHistoryBridge::Options{
            .manager = &manager(),
            .scheduleOnMain = &Dispatch::scheduleOnMain,
            .panels = nullptr,
            .isLoggedIn = [] { return false; },
            .clock = [this] { return m_now; },
            .print = [this](const QString& line) { m_printed.append(line); },
        });
        m_bridge->setWebView(m_host.get());
        // There is no coordinator here to register the handlers, so it is done by hand, before a
        // test loads its page. The name is captured by value because the handler outlives the
        // loop.
        for (const QString& name : JSMessageTypes::allRawValues())
            m_host->addMessageHandler(name, [this, name](const JsonNode& body) { m_bridge->handleMessage(name, body); });
    }
    void TearDown() override
    {
        // The bridge holds a plain pointer to the host, so it goes before the fixture takes the
        // view down.
        m_bridge.reset();
        WebViewFixture::TearDown();
    }
    // Compares the whole line, not a part of it, so an expected text must be complete after the
    // prefix.
    bool bridgePrinted(const QString& line) const { return m_printed.contains(u"[WebBridge] "_s + line); }

    std::unique_ptr<WebHistoryBridge> m_bridge;
};

} // namespace

TEST_F(HistoryWebHostTest, EveryMessageReachesItsHandlerWithItsBody)
{
    const QStringList names = JSMessageTypes::allRawValues() + QStringList{u"consoleLog"_s};
    recordMessages(names);
    load(kBlankPage);
    // Each body carries the name it was posted to, so a message that reached the wrong handler
    // shows up as a name and a sessionId that differ.
    for (const QString& name : names)
        EXPECT_EQ(evaluateText(postScript(name, u"{sessionId: '%1', n: 2}"_s.arg(name))), u"posted"_s);
    ASSERT_TRUE(waitForWebView([&] { return m_messages.size() == names.size(); }));
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(m_messages[i].name, names[i]);
        EXPECT_EQ(m_messages[i].body, (QJsonObject{{u"sessionId"_s, names[i]}, {u"n"_s, 2}}));
    }
    // A name nobody handles does not exist in the page.
    EXPECT_EQ(evaluateText(u"typeof window.webkit.messageHandlers.somethingElse"_s), u"undefined"_s);
}

TEST_F(HistoryWebHostTest, APageFinishedHandlerMayReplaceItself)
{
    // The handler is replaced while it is still running. The host has to keep the old one alive
    // until it returns, or what it captured would be destroyed under it.
    SelfReplacingPageFinished handler;
    handler.setOn(*m_host);
    m_host->loadPage(QUrl(u"qrc:/test-pages/blank.html"_s));
    ASSERT_TRUE(waitForWebView([&] { return handler.released; }));
    EXPECT_FALSE(handler.releasedWhileRunning);
}

TEST_F(HistoryWebHostTest, PostsMadeBeforeTheChannelIsReadyKeepTheirOrder)
{
    recordMessages({u"deleteSession"_s});
    load(QUrl(u"qrc:/test-pages/early.html"_s));
    ASSERT_TRUE(waitForWebView([&] { return m_messages.size() == 20; }));
    // Message i must carry the number i, so posts that were held back and then sent in another
    // order, or overtaken by later ones, are noticed.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(m_messages[i].body[u"sessionId"_s].toString(), QString::number(i));
}

TEST_F(HistoryWebHostTest, TheConsoleRelayPrefixesErrorsAndWarnings)
{
    recordMessages({u"consoleLog"_s});
    load(kBlankPage);
    // Run after the load, since a new page starts with an untouched console.
    evaluate(WebContentView::consoleCaptureScript());
    // The arguments are turned into text and joined by spaces, so an object becomes [object
    // Object] and null stays readable. A plain log gets no prefix.
    evaluate(u"console.log('说', 1, {a: 1}, null); console.error('坏了'); console.warn('小心', true)"_s);
    ASSERT_TRUE(waitForWebView([&] { return m_messages.size() == 3; }));
    EXPECT_EQ(m_messages[0].body.toString(), u"说 1 [object Object] null"_s);
    EXPECT_EQ(m_messages[1].body.toString(), u"[ERROR] 坏了"_s);
    EXPECT_EQ(m_messages[2].body.toString(), u"[WARN] 小心 true"_s);
}

TEST_F(HistoryWebHostTest, APageThatIsNotOursReachesNoHandler)
{
    recordMessages({u"deleteSession"_s});
    loadHtml(u"<script>window.webkit.messageHandlers.deleteSession.postMessage({sessionId: 'early'})</script>"_s);
    // HTML given as a string is shown under a data address and not under qrc, which sets it apart
    // from the application's own pages.
    EXPECT_EQ(shownUrl().scheme(), u"data"_s);
    // The foreign page gets no error from its post; the message is dropped on the way.
    EXPECT_EQ(evaluateText(postScript(u"deleteSession"_s, u"{sessionId: 'foreign'}"_s)), u"posted"_s);
    TestEnvironment::spin(300ms); // time for the posts to arrive and be dropped
    // Our page's post, made after the foreign ones, is the first to arrive.
    load(kBlankPage);
    evaluate(postScript(u"deleteSession"_s, u"{sessionId: 'ours'}"_s));
    ASSERT_TRUE(waitForWebView([&] { return !m_messages.isEmpty(); }));
    // A little more time, so that a foreign post arriving after ours would still break the count
    // of one.
    TestEnvironment::spin(100ms);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0].body[u"sessionId"_s].toString(), u"ours"_s);
}

TEST_F(HistoryWebHostTest, WebLinksGoToTheBrowserAndNothingElseLeavesOurPages)
{
    load(kBlankPage);
    // A clicked link and, below, an address set by script are two ways out of the page. Both hand
    // over the full address, here with its query.
    evaluate(u"var a = document.createElement('a'); a.href = 'https://example.com/help?q=1'; document.body.appendChild(a); a.click()"_s);
    ASSERT_TRUE(waitForWebView([&] { return !m_external.isEmpty(); }));
    EXPECT_EQ(m_external, QList<QUrl>{QUrl(u"https://example.com/help?q=1"_s)});
    evaluate(u"location.href = 'http://example.org/'"_s);
    ASSERT_TRUE(waitForWebView([&] { return m_external.size() == 2; }));
    EXPECT_EQ(m_external[1], QUrl(u"http://example.org/"_s));

    // Other schemes and new windows are dropped.
    evaluate(u"location.href = 'file:///etc/hostname'"_s);
    evaluate(u"window.open('https://example.net/')"_s);
    evaluate(u"location.href = 'qrc:/test-pages/renderer.html'"_s); // the last request: ours, followed
    ASSERT_TRUE(waitForWebView([&] { return shownUrl().path() == u"/test-pages/renderer.html"_s; }));
    // Still the two web links from above: by the time the later page is up, the file address and
    // the new window have had their turn and handed nothing over.
    EXPECT_EQ(m_external.size(), 2);
}

// Whatever address the detail names, the page plays only one over TLS.
TEST_F(HistoryWebHostTest, TheDetailPagePlaysAudioOverHttpsOnly)
{
    load(QUrl(u"qrc:/web/recording_detail.html"_s));
    // Besides plain http in either case, the refused rows hold an https address without a host and
    // one without a scheme, which would take the scheme of the page itself.
    const struct {
        QString address;
        QString played; // empty: no player
    } cases[] = {
        {u"https://cdn.example/a.m4a"_s, u"https://cdn.example/a.m4a"_s},
        {u"http://cdn.example/a.m4a"_s, {}},
        {u"HTTP://cdn.example/a.m4a"_s, {}},
        {u"https:///a.m4a"_s, {}},
        {u"//cdn.example/a.m4a"_s, {}},
        {u"javascript:alert(1)"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // The page is loaded once and gets the rows in turn, so the address accepted in the first
        // row must also be removed again when the second is refused.
        evaluate(u"updateDetailData({id: 's1', status: 'completed', audioUrl: '%1'})"_s.arg(c.address));
        EXPECT_EQ(evaluateText(u"document.getElementById('player').hidden"_s), c.played.isEmpty() ? u"true"_s : u"false"_s);
        // getAttribute() gives the address as it was written, where the src property would give a
        // resolved one. A missing attribute is null and becomes an empty string.
        EXPECT_EQ(evaluateText(u"document.getElementById('player').getAttribute('src') || ''"_s), c.played);
    }
}

TEST_F(HistoryWebHostTest, ScriptsGiveTheirValueOrTheirExceptionAndDialogsShowNothing)
{
    load(kBlankPage);
    EXPECT_EQ(evaluate(u"1 + 1"_s)->toInt(), 2);
    EXPECT_EQ(evaluateText(u"typeof window.updateHistoryData"_s), u"undefined"_s);
    // The parentheses make this an object and not a block. Objects arrive as a map and arrays as a
    // list.
    EXPECT_EQ(evaluate(u"({a: 1, b: ['x']})"_s)->toMap(), (QVariantMap{{u"a"_s, 1}, {u"b"_s, QVariantList{u"x"_s}}}));
    // A script without a value still succeeds; its result is an invalid QVariant.
    EXPECT_FALSE(evaluate(u"undefined"_s)->isValid());
    EXPECT_EQ(evaluateText(u"var v = 5;\nv * 2"_s), u"10"_s);
    EXPECT_EQ(evaluateText(u"missingFunction()"_s), u"error: ReferenceError: missingFunction is not defined"_s);
    // A thrown string has no error name, so its text stands alone after the prefix that marks a
    // failure.
    EXPECT_EQ(evaluateText(u"throw 'plain text'"_s), u"error: plain text"_s);
    // The page's own alert, confirm and prompt are answered at once.
    EXPECT_EQ(evaluateText(u"alert('hi'); [confirm('sure?'), prompt('name?')].join('|')"_s), u"false|"_s);
    EXPECT_FALSE(m_host->developerExtrasEnabled()); // tests build with NDEBUG

    // Evaluations still pending when the view goes fail, and later ones at once.
    std::optional<Result<QVariant>> pending;
    // No events are processed between this call and the reset below, so the answer is still
    // outstanding when the view goes.
    m_host->evaluateJavaScript(u"1"_s, [&pending](Result<QVariant> result) { pending = std::move(result); });
    // The page goes but m_host stays, and it has to answer both the pending request and the later
    // one, or a caller would wait forever.
    m_page.reset();
    ASSERT_TRUE(waitForWebView([&] { return pending.has_value(); }));
    EXPECT_FALSE(pending->ok());
    EXPECT_EQ(pending->error().description, u"网页视图不存在"_s);
    std::optional<Result<QVariant>> late;
    m_host->evaluateJavaScript(u"1"_s, [&late](Result<QVariant> result) { late = std::move(result); });
    ASSERT_TRUE(waitForWebView([&] { return late.has_value(); }));
    EXPECT_FALSE(late->ok());
}

TEST_F(BridgeOnWebViewTest, BodiesAreReadStrictlyAndOnlyObjectsCarryFields)
{
    load(kBlankPage);
    // The first two sessions are deleted by well-formed bodies. The third is named in a plain text
    // body only and must survive.
    const LongRecordingSession first = importedSession(u"a.m4a"_s, Status::UploadFailed, 3);
    const LongRecordingSession second = importedSession(u"b.m4a"_s, Status::UploadFailed, 3);
    const LongRecordingSession kept = importedSession(u"c.m4a"_s, Status::UploadFailed, 3);
    for (const LongRecordingSession& session : {first, second, kept})
        manager().addUploadedSession(session);
    struct Case {
        const char* name;
        QString script;
        QString printed; // the bridge's line that shows what it made of the body
    };
    // The name of the handler decides what runs, so a deletion whose body says goBack still
    // deletes. A body that is not an object carries no sessionId, which stops a deletion but not
    // goBack. An object with a field of the wrong type is dropped whole, and the printed line
    // names the field.
    const Case cases[] = {
        {"object", postScript(u"deleteSession"_s, u"{sessionId: '%1'}"_s.arg(first.id)), u"找到本地会话: "_s + first.id},
        {"extra keys, a type saying goBack", postScript(u"deleteSession"_s, u"{sessionId: '%1', type: 'goBack', x: [1]}"_s.arg(second.id)),
         u"找到本地会话: "_s + second.id},
        {"plain text: delete refuses", postScript(u"deleteSession"_s, u"'%1'"_s.arg(kept.id)), u"ERROR: 没有 sessionId"_s},
        {"plain text: goBack runs", postScript(u"goBack"_s, u"'text'"_s), u"Going back to list view"_s},
        {"nothing: goBack runs", postScript(u"goBack"_s, QString()), u"消息体不是字典类型: Null"_s},
        {"a number sessionId", postScript(u"deleteSession"_s, u"{sessionId: 5}"_s),
         u"Error decoding message: JSMessage.sessionId: 类型不符，需要文本"_s},
        {"a fractional fileSize", postScript(u"uploadAudioFile"_s, u"{fileName: 'a.wav', fileSize: 1.5, fileData: 'AAAA'}"_s),
         u"Error decoding message: JSMessage.fileSize: 类型不符，需要整数"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        evaluate(c.script);
        // Printed lines are kept from row to row, so the expected lines must all differ; a
        // repeated one would be satisfied by the earlier row.
        ASSERT_TRUE(waitForWebView([&] { return bridgePrinted(c.printed); })) << c.printed.toStdString();
    }
    EXPECT_FALSE(listed(first.id));
    EXPECT_FALSE(listed(second.id));
    EXPECT_TRUE(listed(kept.id));
    // A dropped body runs no handler at all, not even without a message.
    EXPECT_FALSE(bridgePrinted(u"上传文件参数不完整"_s));
    // Four deletions are posted and three get this far: the object, the one with extra keys and
    // the plain text. The numeric sessionId fails while the body is decoded.
    EXPECT_EQ(std::count_if(m_printed.begin(), m_printed.end(),
                            [](const QString& line) { return line.startsWith(u"[WebBridge] handleDeleteSession 被调用"_s); }),
              3);
}

TEST_F(BridgeOnWebViewTest, ATranscriptArrivesExactly)
{
    LongRecordingSession session = importedSession(u"a.m4a"_s, Status::UploadFailed, 3);
    // Each part could spoil a text pasted into a script: quotes and the backslash end or alter a
    // string, line breaks cut it, U+2028 counted as a line end in older JavaScript, and the
    // closing tag would end an inline script.
    session.recognizedText = u"他说：\"别走\"，然后 it's \\ done\n第二行\r\n第三行\u2028末尾 </script>"_s;
    manager().addUploadedSession(session);
    load(QUrl(u"qrc:/web/recording_history.html"_s));
    evaluate(postScript(u"viewTranscript"_s, u"{sessionId: '%1'}"_s.arg(session.id)));
    // The detail is filled in answer to the message, so the page is asked again and again until
    // the section is shown.
    ASSERT_TRUE(waitForWebView([&] { return evaluateText(u"document.getElementById('local-detail').hidden"_s) == u"false"_s; }));
    EXPECT_EQ(evaluateText(u"document.getElementById('detail-text').textContent"_s), session.recognizedText);
}
