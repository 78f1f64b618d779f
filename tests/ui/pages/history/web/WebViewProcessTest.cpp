// The history page's web view in its own process, as the page shows it: what crosses the
// connection, a process that dies or is ended with the page, its window inside the page's, and
// the keyboard going into the page and back.

#include "WebViewFixture.h"

#include "platform/web/ProcessHistoryWebHost.h"
#include "platform/web/WebViewChannel.h"
#include "platform/web/WebViewProtocol.h"
#include "support/ProcessTree.h"
#include "support/WindowManager.h"
#include "support/XTestInput.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QProcess>
#include <QQuickWindow>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

const QUrl kListPage(u"qrc:/web/recording_history.html"_s);

bool isRunning(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

// A field before the web view and a button after it, as the page's controls are.
const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
import Vorlin.Ui
Item {
    required property QtObject host
    Column {
        anchors.fill: parent
        TextField { objectName: "before"; width: 200; height: 40 }
        HistoryWebView { objectName: "web"; host: parent.parent.host; width: parent.width; height: 300 }
        Button { objectName: "after"; text: "after"; height: 40 }
    }
    Menu {
        objectName: "menu"
        y: 100
        MenuItem { text: "复制" }
    }
}
)";

// Each test shows the page once: on the default host at its first use of host() or page(), or
// on a host of its own (a web engine started and thrown away costs seconds on a loaded machine).
class WebViewProcessTest : public LongRecordingFixture {
protected:
    ProcessHistoryWebHost& host()
    {
        if (!m_host) {
            show(options());
            EXPECT_TRUE(waitForWebView([&] { return m_host->viewWindowId() != 0; }));
        }
        return *m_host;
    }
    PageHarness& page()
    {
        host();
        return *m_page;
    }
    ProcessHistoryWebHost::Options options()
    {
        return {
            .program = webViewProgram(),
            .openExternally = [this](const QUrl& url) { m_external.append(url); },
            .print = [this](const QString& line) { m_printed.append(line); },
        };
    }
    // The page on a host of its own, which replaces the one shown.
    void show(ProcessHistoryWebHost::Options options)
    {
        m_page.reset();
        m_host = std::make_unique<ProcessHistoryWebHost>(std::move(options));
        m_host->setPageFinishedHandler([this] { ++m_pagesFinished; });
        m_host->addMessageHandler(u"probe"_s, [this](const JsonNode& body) {
            m_posts.append(QString::fromUtf8(body.text));
        });
        m_page = std::make_unique<PageHarness>(QSize(600, 400));
        ASSERT_TRUE(m_page->loadText(kPage, {{u"host"_s, QVariant::fromValue<QObject*>(m_host.get())}}));
    }
    void TearDown() override
    {
        m_page.reset();
        m_host.reset();
        LongRecordingFixture::TearDown();
    }

    void load(const QUrl& url)
    {
        const int finished = m_pagesFinished;
        host().loadPage(url);
        ASSERT_TRUE(waitForWebView([&] { return m_pagesFinished > finished; }));
    }
    void loadHtml(const QString& html)
    {
        const int finished = m_pagesFinished;
        host().loadHtml(html);
        ASSERT_TRUE(waitForWebView([&] { return m_pagesFinished > finished; }));
    }
    // Every completion the script's evaluation got, once the first has come.
    std::shared_ptr<QList<Result<QVariant>>> evaluateAsync(const QString& script)
    {
        const auto outcomes = std::make_shared<QList<Result<QVariant>>>();
        host().evaluateJavaScript(script, [outcomes](Result<QVariant> result) { outcomes->append(std::move(result)); });
        return outcomes;
    }
    Result<QVariant> evaluate(const QString& script)
    {
        const auto outcomes = evaluateAsync(script);
        EXPECT_TRUE(waitForWebView([&] { return !outcomes->isEmpty(); })) << script.toStdString();
        return outcomes->isEmpty() ? Result<QVariant>(Error{.description = u"no completion"_s}) : outcomes->first();
    }
    QString evaluateText(const QString& script)
    {
        const Result<QVariant> result = evaluate(script);
        return result.ok() ? result->toString() : u"error: "_s + result.error().description;
    }

    void moveTheKeyboardIntoThePageAndBack();

    std::unique_ptr<ProcessHistoryWebHost> m_host;
    std::unique_ptr<PageHarness> m_page;
    QStringList m_posts;
    QStringList m_printed;
    QList<QUrl> m_external;
    int m_pagesFinished = 0;
};

} // namespace

TEST_F(WebViewProcessTest, ValuesErrorsPostsAndLinksCrossTheConnection)
{
    load(kListPage);
    struct Case {
        const char* script;
        QVariant value;
        QString error;
    };
    const Case cases[] = {
        {"1 + 2", 3.0, {}},
        {"'中文' + 'x'", u"中文x"_s, {}},
        {"({a: [1, 'b', null], t: true})", QVariantMap{{u"a"_s, QVariantList{1.0, u"b"_s, QVariant()}}, {u"t"_s, true}}, {}},
        {"undefined", QVariant(), {}},
        {"null", QVariant(), {}},
        {"throw new Error('boom')", {}, u"Error: boom"_s},
    };
    for (const Case& testCase : cases) {
        const Result<QVariant> result = evaluate(QString::fromUtf8(testCase.script));
        if (testCase.error.isEmpty()) {
            ASSERT_TRUE(result.ok()) << testCase.script << ": " << result.error().description.toStdString();
            EXPECT_EQ(*result, testCase.value) << testCase.script;
        } else {
            ASSERT_FALSE(result.ok()) << testCase.script;
            EXPECT_EQ(result.error().description, testCase.error);
        }
    }

    // A body keeps the text the page wrote (a number past double's exact range reads otherwise).
    evaluate(u"window.webkit.messageHandlers.probe.postMessage({n: 12345678901234567890, x: [1.5, '中']})"_s);
    evaluate(u"window.webkit.messageHandlers.probe.postMessage()"_s);
    ASSERT_TRUE(waitForWebView([&] { return m_posts.size() == 2; }));
    EXPECT_EQ(m_posts, (QStringList{uR"({"n":12345678901234567000,"x":[1.5,"中"]})"_s, u"null"_s}));

    // A page that is no own page posts nothing, and its http(s) links open here.
    loadHtml(u"<a id='l' href='https://example.com/help'>help</a>"_s);
    evaluate(u"window.webkit.messageHandlers.probe.postMessage(1); document.getElementById('l').click()"_s);
    ASSERT_TRUE(waitForWebView([&] { return !m_external.isEmpty(); }));
    EXPECT_EQ(m_external, QList<QUrl>{QUrl(u"https://example.com/help"_s)});
    load(kListPage);
    evaluate(u"0"_s);
    EXPECT_EQ(m_posts.size(), 2);
}

TEST_F(WebViewProcessTest, AProcessThatDiesAnswersThePendingEvaluationAndSaysSoInThePage)
{
    loadHtml(u"<p>x</p>"_s);
    // Never answers: the page's script runs for ever.
    const auto pending = evaluateAsync(u"for (;;) {}"_s);
    m_page->settle();
    EXPECT_FALSE(m_page->isVisible(u"webViewFailure"_s));
    const qint64 pid = m_host->processId();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(waitForWebView([&] { return !pending->isEmpty(); }));
    const auto after = evaluateAsync(u"1"_s);
    ASSERT_TRUE(waitForWebView([&] { return !after->isEmpty(); }));
    m_page->settle();
    ASSERT_EQ(pending->size(), 1) << "answered once";
    EXPECT_FALSE(pending->first().ok());
    EXPECT_EQ(pending->first().error().description, u"网页视图进程已退出"_s);
    EXPECT_FALSE(after->first().ok());
    EXPECT_EQ(after->size(), 1);
    EXPECT_TRUE(m_page->isVisible(u"webViewFailure"_s));
    EXPECT_EQ(m_page->text(u"webViewFailure"_s), u"网页视图意外停止了。请重新打开此页面。"_s);
    EXPECT_TRUE(m_printed.contains(u"[WebView] 网页视图进程意外结束"_s)) << m_printed.join(u"\n"_s).toStdString();
}

TEST_F(WebViewProcessTest, AProgramThatCannotStartSaysSoInThePage)
{
    ProcessHistoryWebHost::Options missing = options();
    missing.program = TestEnvironment::binaryDir() + u"/no-such-webview"_s;
    m_printed.clear();
    show(missing);
    ASSERT_TRUE(m_page->settleUntil([&] { return m_page->isVisible(u"webViewFailure"_s); }));
    EXPECT_EQ(m_page->text(u"webViewFailure"_s), u"网页视图无法启动。请重新打开此页面；仍然不行时，请重新安装 Vorlin。"_s);
    ASSERT_FALSE(m_printed.isEmpty());
    EXPECT_TRUE(m_printed.first().startsWith(u"[WebView] 网页视图进程无法启动: "_s)) << m_printed.first().toStdString();
    EXPECT_FALSE(evaluate(u"1"_s).ok());
}

TEST_F(WebViewProcessTest, AnEvaluationWithoutAnswerEndsWithAnErrorInTime)
{
    ProcessHistoryWebHost::Options patient = options();
    patient.evaluationTimeout = 300ms;
    show(patient);
    loadHtml(u"<p>x</p>"_s);
    const auto pending = evaluateAsync(u"for (;;) {}"_s);
    ASSERT_TRUE(waitForWebView([&] { return !pending->isEmpty(); }));
    EXPECT_FALSE(pending->first().ok());
    EXPECT_EQ(pending->first().error().description, u"网页视图没有应答"_s);
    EXPECT_FALSE(m_page->isVisible(u"webViewFailure"_s)) << "the process itself is still there";
}

// The main thread's timers of that interval: single-shot ones live under the event dispatcher.
int timersWaiting(std::chrono::milliseconds interval, const QObject& host)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QList<QObject*> objects = dispatcher->findChildren<QObject*>() + host.findChildren<QObject*>();
    objects.append(const_cast<QObject*>(&host));
    int waiting = 0;
    for (QObject* object : objects) {
        for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(object))
            waiting += timer.interval == interval.count();
    }
    return waiting;
}

TEST_F(WebViewProcessTest, AReadyViewAndAnAnsweredEvaluationLeaveNoTimeOutWaiting)
{
    // Bounds no other timer has (in whole seconds, as Qt keeps so long a timer); each one left
    // waiting would wake the program that much later.
    ProcessHistoryWebHost::Options patient = options();
    patient.startTimeout = 47s;
    patient.evaluationTimeout = 45s;
    show(patient);
    loadHtml(u"<p>x</p>"_s);
    EXPECT_EQ(timersWaiting(patient.startTimeout, *m_host), 0);
    ASSERT_EQ(evaluateText(u"1 + 2"_s), u"3"_s);
    EXPECT_EQ(timersWaiting(patient.evaluationTimeout, *m_host), 0);
    // Never answers: the page's script runs for ever.
    evaluateAsync(u"for (;;) {}"_s);
    EXPECT_EQ(timersWaiting(patient.evaluationTimeout, *m_host), 1) << "the unanswered one waits";
}

TEST_F(WebViewProcessTest, ClosingThePageEndsTheProcessAndTheEnginesBelowIt)
{
    load(kListPage);
    const qint64 pid = m_host->processId();
    ASSERT_GT(pid, 0);
    QList<qint64> engines;
    for (const ProcessTree::Process& process : ProcessTree::runningDescendantsOf(pid))
        engines.append(process.pid);
    EXPECT_FALSE(engines.isEmpty()) << "the web engine's own processes";
    const auto pending = evaluateAsync(u"for (;;) {}"_s);
    m_page.reset(); // the view's item goes
    EXPECT_FALSE(isRunning(pid)) << "ended and waited for when the item went";
    EXPECT_EQ(m_host->processId(), 0);
    EXPECT_TRUE(waitForWebView([&] {
        return std::none_of(engines.begin(), engines.end(), isRunning);
    }));
    ASSERT_TRUE(waitForWebView([&] { return !pending->isEmpty(); }));
    EXPECT_FALSE(pending->first().ok());
}

TEST_F(WebViewProcessTest, ThePagesWindowIsInsideTheMainWindowOverTheItemBelowNoPopup)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t top = xcb_window_t(page().window()->winId());
    // Up from the page's window to the root, through the main window.
    bool insideTop = false;
    for (xcb_window_t window = xcb_window_t(m_host->viewWindowId()); window != XCB_NONE && !insideTop;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        ASSERT_NE(tree, nullptr);
        window = tree->parent == tree->root ? XCB_NONE : tree->parent;
        insideTop = tree->parent == top;
        free(tree);
    }
    EXPECT_TRUE(insideTop);
    // Where the item is, at its size, mapped.
    const QRectF item = m_page->geometry(u"web"_s);
    const auto viewable = [&] {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, xcb_window_t(m_host->viewWindowId())), nullptr);
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return mapped;
    };
    EXPECT_TRUE(m_page->settleUntil([&] {
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, xcb_window_t(m_host->viewWindowId()), top, 0, 0), nullptr);
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(
            connection, xcb_get_geometry(connection, xcb_window_t(m_host->viewWindowId())), nullptr);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, xcb_window_t(m_host->viewWindowId())), nullptr);
        const bool placed = place && size && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && QRect(place->dst_x, place->dst_y, size->width, size->height) == item.toAlignedRect();
        free(place);
        free(size);
        free(attributes);
        return placed;
    }));

    // A menu over it would be drawn under it: the page's window steps aside while it is open.
    QObject* menu = m_page->root()->findChild<QObject*>(u"menu"_s);
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "open");
    EXPECT_TRUE(m_page->settleUntil([&] { return !viewable(); }));
    QMetaObject::invokeMethod(menu, "close");
    EXPECT_TRUE(m_page->settleUntil(viewable));
}

// Tab and clicks take the keyboard into the page and back, with a window manager or without.
void WebViewProcessTest::moveTheKeyboardIntoThePageAndBack()
{
    loadHtml(u"<input id='field' style='position:absolute; left:10px; top:10px; width:200px'>"_s);
    XTestInput input(XTestInput::Source::UserDevices);
    ASSERT_TRUE(input.isConnected());
    const auto clickAt = [&](QPointF scenePoint) {
        const QPoint global = m_page->window()->mapToGlobal(scenePoint.toPoint());
        input.moveTo(global.x(), global.y());
        input.click(1);
    };
    const auto type = [&](std::initializer_list<quint32> keysyms) {
        for (const quint32 keysym : keysyms)
            input.tap(input.keycode(keysym));
    };
    // The window that has the X keyboard focus.
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto xFocus = [&] {
        xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const quintptr window = focus ? focus->focus : 0;
        free(focus);
        return window;
    };
    const auto fieldValue = [&] { return evaluateText(u"document.getElementById('field').value"_s); };

    // A click into the main window's field, then Tab into the page: its first field has the keyboard.
    clickAt(m_page->geometry(u"before"_s).center());
    ASSERT_TRUE(m_page->settleUntil([&] { return m_page->focused() == u"before"_s; }));
    type({XK_Tab});
    ASSERT_TRUE(m_page->settleUntil([&] { return xFocus() == m_host->viewWindowId(); }));
    ASSERT_TRUE(waitForWebView([&] { return evaluateText(u"document.activeElement.id"_s) == u"field"_s; }));
    type({XK_a, XK_b});
    ASSERT_TRUE(waitForWebView([&] { return fieldValue() == u"ab"_s; }));

    // Tab past the page's last control: the main window's next one has the keyboard.
    type({XK_Tab});
    ASSERT_TRUE(m_page->settleUntil([&] { return xFocus() == m_page->window()->winId() && m_page->focused() == u"after"_s; }))
        << m_page->focused().toStdString();

    // A click into the page's field, typing there, a click back into the main window's field.
    const QRectF web = m_page->geometry(u"web"_s);
    clickAt(web.topLeft() + QPointF(50, 20));
    ASSERT_TRUE(m_page->settleUntil([&] { return xFocus() == m_host->viewWindowId(); }));
    type({XK_c});
    ASSERT_TRUE(waitForWebView([&] { return fieldValue() == u"abc"_s; }));
    clickAt(m_page->geometry(u"before"_s).center());
    ASSERT_TRUE(m_page->settleUntil([&] { return xFocus() == m_page->window()->winId() && m_page->focused() == u"before"_s; }));
    type({XK_x});
    ASSERT_TRUE(m_page->settleUntil([&] { return m_page->text(u"before"_s) == u"x"_s; }));
    EXPECT_EQ(fieldValue(), u"abc"_s);
}

TEST_F(WebViewProcessTest, TabAndClicksTakeTheKeyboardIntoThePageAndBack)
{
    moveTheKeyboardIntoThePageAndBack();
}

TEST_F(WebViewProcessTest, TabAndClicksTakeTheKeyboardIntoThePageAndBackUnderAWindowManager)
{
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning());
    show(options()); // a window it manages
    ASSERT_TRUE(waitForWebView([&] { return m_host->viewWindowId() != 0; }));
    moveTheKeyboardIntoThePageAndBack();
}

// Nothing else ends the web view process when the program dies without ending it.
TEST(WebViewProgramTest, EndsByItselfOnceItsConnectionCloses)
{
    QWindow container;
    container.create();
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int childEnd = ends[1];
    QProcess process;
    process.setProgram(webViewProgram());
    process.setArguments({u"--channel-fd"_s, QString::number(childEnd), u"--parent-window"_s, QString::number(container.winId())});
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([childEnd] { ::fcntl(childEnd, F_SETFD, 0); });
    process.start();
    ::close(childEnd);
    WebViewChannel channel(ends[0]);
    bool ready = false;
    QObject::connect(&channel, &WebViewChannel::received, [&](const QJsonObject& message) {
        ready = ready || message.value(u"type").toString() == WebViewProtocol::Ready;
    });
    ASSERT_TRUE(waitForWebView([&] { return ready; }));

    channel.close();
    ASSERT_TRUE(process.waitForFinished(TestEnvironment::PatienceMs)) << "still running";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}
