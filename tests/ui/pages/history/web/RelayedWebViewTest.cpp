// The program's side of the web view connection against a web view the test speaks for (through
// a relaying stand-in program): what it does with whatever the process sends, and a host its own
// handlers destroy.

#include "WebViewFixture.h"

#include "platform/web/ProcessHistoryWebHost.h"
#include "platform/web/WebViewChannel.h"
#include "platform/web/WebViewProtocol.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// The root's host is a required property, so the page cannot load without being given one, and the
// view reaches it through its parent.
const QByteArray kPage = R"(
import QtQuick
import Vorlin.Ui
Item {
    required property QtObject host
    HistoryWebView { objectName: "web"; host: parent.host; width: 300; height: 200 }
}
)";

class RelayedWebViewTest : public LongRecordingFixture {
protected:
    void SetUp() override
    {
        LongRecordingFixture::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        // Socket options take effect when listening starts, so this has to come before listen().
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(m_server.listen(m_folder.filePath(u"relay"_s)));
        // A child process gets its environment when it is started, so the socket's name must be
        // set before show() brings up the page.
        qputenv("VORLIN_RELAY_WEBVIEW_SOCKET", m_server.fullServerName().toLocal8Bit());
    }
    void TearDown() override
    {
        // The page holds a plain pointer to the host and so goes first. The variable is removed
        // last, so that no later test's process inherits the name of a socket that is gone.
        m_page.reset();
        m_host.reset();
        qunsetenv("VORLIN_RELAY_WEBVIEW_SOCKET");
        LongRecordingFixture::TearDown();
    }
    ProcessHistoryWebHost::Options options()
    {
        return {
            .program = QStringLiteral(RELAY_WEBVIEW_PROGRAM),
            .openExternally = [this](const QUrl& url) { m_external.append(url); },
            .print = [this](const QString& line) { m_printed.append(line); },
        };
    }
    // Shows the page on a host with these options and takes the process's end of the connection.
    void show(ProcessHistoryWebHost::Options options)
    {
        m_host = std::make_unique<ProcessHistoryWebHost>(std::move(options));
        // The body is kept as the text that arrived, except that a null value is written as
        // "null", which lets the tests compare posts as plain strings.
        m_host->addMessageHandler(u"probe"_s, [this](const JsonNode& body) {
            m_posts.append(body.value.isNull() ? u"null"_s : QString::fromUtf8(body.text));
        });
        m_page = std::make_unique<PageHarness>(QSize(400, 300));
        ASSERT_TRUE(m_page->loadText(kPage, {{u"host"_s, QVariant::fromValue<QObject*>(m_host.get())}}));
        // Loading the page is what starts the program, so its connection arrives some time after
        // loadText() has returned.
        ASSERT_TRUE(m_page->settleUntil([&] { return m_server.hasPendingConnections(); }, kWebViewPatience));
        m_peer.reset(m_server.nextPendingConnection());
    }
    void showReady()
    {
        show(options());
        sendLine(R"({"type":"ready","window":1})");
        // The view counts as ready once the host reports the window named in the line. No real
        // window is needed for that.
        ASSERT_TRUE(m_page->settleUntil([&] { return m_host->viewWindowId() == 1; }, kWebViewPatience));
    }
    void sendLine(const QByteArray& line)
    {
        // Each message is one line of JSON, so the newline is what completes it. A caller may put
        // several messages into one write by adding newlines of its own.
        m_peer->write(line + '\n');
        m_peer->flush();
    }
    // The next message of this type the program sent (those before it are passed over).
    QJsonObject nextMessage(QLatin1StringView type)
    {
        QJsonObject found;
        m_page->settleUntil([&] {
            // A line that has arrived in part stays in the buffer until its end comes, so no half
            // message is parsed. Reading stops at the first match and leaves later lines for the
            // next call, and a timeout gives an empty object.
            while (m_peer->canReadLine()) {
                const QJsonObject message = QJsonDocument::fromJson(m_peer->readLine()).object();
                if (message.value(u"type").toString() == type) {
                    found = message;
                    return true;
                }
            }
            return false;
        }, kWebViewPatience);
        return found;
    }
    // Whether the program closed its end.
    bool closedByTheProgram()
    {
        return m_page->settleUntil([&] {
            m_peer->readAll();
            return m_peer->state() == QLocalSocket::UnconnectedState;
        }, kWebViewPatience);
    }

    QTemporaryDir m_folder;
    QLocalServer m_server;
    // The server is the parent of the sockets it hands out. Declared after it, this pointer
    // deletes its socket first, and the server does not delete it a second time.
    std::unique_ptr<QLocalSocket> m_peer;
    std::unique_ptr<ProcessHistoryWebHost> m_host;
    std::unique_ptr<PageHarness> m_page;
    QStringList m_posts;
    QStringList m_printed;
    QList<QUrl> m_external;
};

} // namespace

TEST_F(RelayedWebViewTest, AHostItsOwnHandlerDestroysOutlivesNothing)
{
    // Each destroys the host while the connection is still delivering what came with it.
    struct Case {
        const char* what;
        std::function<void()> arm;
        QByteArray line;
    };
    // The answer in the first case names evaluation 1, which is right because every round gets a
    // new host and this is its first evaluation.
    const Case cases[] = {
        {"an evaluation's completion",
         [this] { m_host->evaluateJavaScript(u"1"_s, [this](Result<QVariant>) { m_host.reset(); }); },
         R"({"type":"evaluated","id":1,"value":1})"},
        {"a message handler",
         [this] { m_host->addMessageHandler(u"probe"_s, [this](const JsonNode&) { m_host.reset(); }); },
         R"({"type":"posted","name":"probe","body":"1"})"},
        {"the page-finished handler",
         [this] { m_host->setPageFinishedHandler([this] { m_host.reset(); }); },
         R"({"type":"pageFinished"})"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        showReady();
        testCase.arm();
        nextMessage(WebViewProtocol::MessageHandlers);
        // Two messages go out in one write, so the second is already waiting when the handler of
        // the first destroys the host. Delivery has to stop there instead of going on with an
        // object that is gone.
        sendLine(testCase.line + '\n' + R"({"type":"pageFinished"})");
        EXPECT_TRUE(m_page->settleUntil([&] { return !m_host; }, kWebViewPatience));
        m_page->settle();
        m_page->takeWarnings(); // its bindings miss the host that went
        m_page.reset();
    }

    // A page that reacts to the failure by closing destroys the host inside the process's end.
    showReady();
    // The host is both sender and context of this connection, so the slot destroys the very object
    // whose signal is still being emitted.
    QObject::connect(m_host.get(), &ProcessHistoryWebHost::failureMessageChanged, m_host.get(), [this] {
        m_host.reset();
    });
    m_peer->close(); // the stand-in exits
    EXPECT_TRUE(m_page->settleUntil([&] { return !m_host; }, kWebViewPatience));
    m_page->settle();
    m_page->takeWarnings();
}

TEST_F(RelayedWebViewTest, APageFinishedHandlerMayReplaceItself)
{
    showReady();
    SelfReplacingPageFinished handler;
    handler.setOn(*m_host);
    sendLine(R"({"type":"pageFinished"})");
    // The release is noted when the old handler's closure is destroyed. Waiting for it shows that
    // the closure does go, and the next check that it went after its run had ended.
    ASSERT_TRUE(m_page->settleUntil([&] { return handler.released; }, kWebViewPatience));
    EXPECT_FALSE(handler.releasedWhileRunning);
}

TEST_F(RelayedWebViewTest, WhatTheProcessAsksIsCheckedHereToo)
{
    showReady();
    // Only an http(s) address opens (its scheme in any case); a handler the program has not added
    // gets nothing, and a body that is no one JSON value arrives as null.
    const QByteArray lines[] = {
        R"({"type":"openExternally","url":"file:///etc/passwd"})",
        R"-({"type":"openExternally","url":"javascript:alert(1)"})-",
        R"({"type":"openExternally","url":"ftp://example.com/x"})",
        R"({"type":"openExternally","url":"HTTP://example.com/upper"})",
        R"({"type":"openExternally","url":"https://example.com/ok"})",
        R"({"type":"posted","name":"unknown","body":"1"})",
        R"({"type":"posted","name":"probe","body":"1],[2"})",
        R"({"type":"posted","name":"probe","body":"{\"a\":1"})",
        R"({"type":"posted","name":"probe","body":"[7]"})",
    };
    for (const QByteArray& line : lines)
        sendLine(line);
    // The lines are handled in the order sent and the last one is a post that must arrive, so the
    // third post means that the refused lines before it have been dealt with as well.
    ASSERT_TRUE(m_page->settleUntil([&] { return m_posts.size() >= 3 && m_external.size() >= 2; }, kWebViewPatience));
    m_page->settle();
    EXPECT_EQ(m_external, (QList<QUrl>{QUrl(u"http://example.com/upper"_s), QUrl(u"https://example.com/ok"_s)}));
    EXPECT_EQ(m_posts, (QStringList{u"null"_s, u"null"_s, u"[7]"_s}));
}

TEST_F(RelayedWebViewTest, AViewThatIsNotReadyInTimeCouldNotStart)
{
    ProcessHistoryWebHost::Options impatient = options();
    // No ready line is ever sent in this test. The program is connected but silent, so the start
    // timeout alone ends the wait, and its one second appears in the printed line.
    impatient.startTimeout = 1s;
    show(impatient);
    ASSERT_TRUE(m_page->settleUntil([&] { return m_page->isVisible(u"webViewFailure"_s); }, kWebViewPatience));
    EXPECT_EQ(m_page->text(u"webViewFailure"_s), u"网页视图无法启动。请重新打开此页面；仍然不行时，请重新安装 Vorlin。"_s);
    EXPECT_EQ(m_printed, QStringList{u"[WebView] 网页视图进程没有在 1 秒内就绪"_s});
}

TEST_F(RelayedWebViewTest, AMessageTooLongToSendFailsThatCallAlone)
{
    showReady();
    // The text by itself takes up the whole limit, at one byte for each x, so the JSON around it
    // pushes the message over.
    const QString tooLong(WebViewChannel::kMaxMessageBytes, u'x');
    m_host->loadHtml(tooLong);
    std::optional<Result<QVariant>> outcome;
    // An evaluation has a completion to carry the error, whereas loadHtml() has none, so its
    // refusal shows in the printed lines alone.
    m_host->evaluateJavaScript(tooLong, [&](Result<QVariant> result) { outcome = std::move(result); });
    ASSERT_TRUE(m_page->settleUntil([&] { return outcome.has_value(); }, kWebViewPatience));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().description, u"脚本超过 64 MiB 的上限"_s);
    EXPECT_EQ(m_printed, (QStringList{u"[WebView] loadHtml 的内容超过 64 MiB 的上限，没有发给网页视图"_s,
                                      u"[WebView] evaluate 的内容超过 64 MiB 的上限，没有发给网页视图"_s}));
    // The view goes on.
    m_host->loadPage(QUrl(u"qrc:/test-pages/blank.html"_s));
    EXPECT_EQ(nextMessage(WebViewProtocol::LoadPage).value(u"url").toString(), u"qrc:/test-pages/blank.html"_s);
    // A refused message is not a failure of the view, so the page must not show one.
    EXPECT_TRUE(m_host->failureMessage().isEmpty());
}
