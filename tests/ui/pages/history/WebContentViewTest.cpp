// The history web view's coordinator on a fake view: the page it loads, the handlers it
// registers, and its steps after each finished page load.

#include "ui/pages/history/WebContentView.h"

#include "history/BridgeFixture.h"
#include "history/JSMessageType.h"

namespace {

// Runs the coordinator of the history web view on a fake view that records handler names, loaded
// pages, inline HTML and scripts. The page is chosen from m_resources, which is read again at each
// load. After pageFinished() the function check waits for answerPending(), and the delayed pushes
// wait for runScheduled(), so a test decides by its own calls when each step happens. The
// coordinator works on the fixture's bridge through a pointer and is therefore dropped before it.
class WebContentViewTest : public BridgeFixture {
protected:
    WebContentView& content()
    {
        if (!m_content) {
            m_content = std::make_unique<WebContentView>(WebContentView::Options{
                .webView = &m_view,
                .bridge = &bridge(),
                .pages = HistoryPages([this] { return m_resources; }),
                .scheduleOnMain = scheduler(),
                .print = [this](const QString& line) { m_printed.append(line); },
            });
        }
        return *m_content;
    }
    void TearDown() override
    {
        // The coordinator points to the fixture's view and bridge, so it goes before the base
        // class takes its own objects down.
        m_content.reset();
        BridgeFixture::TearDown();
    }
    qsizetype printedStartingWith(const QString& prefix) const
    {
        return std::count_if(m_printed.begin(), m_printed.end(), [&](const QString& line) { return line.startsWith(prefix); });
    }

    std::unique_ptr<WebContentView> m_content;
};

} // namespace

TEST_F(WebContentViewTest, SetUpHandsTheBridgeTheViewAndEveryMessage)
{
    content().setUp();
    EXPECT_EQ(bridge().webView(), &m_view);
    // The comparison covers the order as well: the bridge's messages first, the console relay
    // last.
    EXPECT_EQ(m_view.handlerNames, JSMessageTypes::allRawValues() + QStringList{u"consoleLog"_s});
    ASSERT_EQ(m_view.loadedPages, QList<QUrl>{QUrl(u"qrc:/web/recording_history.html"_s)});

    // The two posts end in different places: goBack reaches the bridge, while a consoleLog body is
    // just printed behind a prefix.
    m_view.post(u"goBack"_s);
    EXPECT_TRUE(bridgePrinted(u"Going back to list view"_s));
    m_view.post(u"consoleLog"_s, u"[WARN] 页面说 hi"_s);
    EXPECT_TRUE(m_printed.contains(u"[JS Console] [WARN] 页面说 hi"_s));

    // The bridge withdraws its 23 handlers when it goes; the console relay stays.
    m_content.reset();
    m_bridge.reset();
    EXPECT_EQ(m_view.handlerNames, QStringList{u"consoleLog"_s});
}

TEST_F(WebContentViewTest, TheDebugPageWinsThenTheListPageThenAnyTopLevelPageNamedAfterIt)
{
    struct Case {
        QStringList resources;
        QString loaded;
    };
    // Each row lacks the page that won in the row before it. In the last one
    // web/x/recording_history.html is passed over in spite of its exact name, since it lies in a
    // subfolder, and a top-level page that merely contains the name is taken.
    const Case cases[] = {
        {{u"recording_history.html"_s, u"web/recording_history.html"_s, u"web/recording_history_debug.html"_s},
         u"qrc:/web/recording_history_debug.html"_s},
        {{u"recording_history.html"_s, u"web/recording_history.html"_s}, u"qrc:/web/recording_history.html"_s},
        {{u"recording_history.html"_s, u"web/other.html"_s}, u"qrc:/recording_history.html"_s},
        {{u"a.html"_s, u"old_recording_history_v1.html"_s, u"web/x/recording_history.html"_s},
         u"qrc:/old_recording_history_v1.html"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded.toStdString());
        m_resources = c.resources;
        // All rounds share one coordinator and one view, whose list keeps growing, so it is
        // emptied to show this round's load alone.
        m_view.loadedPages.clear();
        content().loadRecordingHistoryPage();
        EXPECT_EQ(m_view.loadedPages, QList<QUrl>{QUrl(c.loaded)});
        EXPECT_TRUE(m_view.loadedHtml.isEmpty());
    }
    // Printed in the last round: of its three resources the two at the top level are listed,
    // a.html among them although its name does not fit.
    EXPECT_TRUE(m_printed.contains(u"[WebView] 找到的所有HTML文件: [a.html, old_recording_history_v1.html]"_s));
}

TEST_F(WebContentViewTest, NoPageShowsTheInlineErrorPageListsTenResourcesAndStillPushes)
{
    m_resources.clear();
    for (int i = 0; i < 15; ++i)
        m_resources.append(u"sounds/%1.mov"_s.arg(i, 2, 10, QLatin1Char('0')));
    content().setUp();
    EXPECT_TRUE(m_view.loadedPages.isEmpty());
    ASSERT_EQ(m_view.loadedHtml, QStringList{WebContentView::inlineErrorPage()});
    EXPECT_TRUE(m_view.loadedHtml[0].contains(u"📁 文件加载错误"_s));
    EXPECT_TRUE(m_view.loadedHtml[0].contains(u"显示此页面说明 Native-Web 通信已正常工作 ✅"_s));
    EXPECT_EQ(printedStartingWith(u"  - "_s), 10);
    // The resources run from 00 to 14 and the listing stops after ten, so 09 is the last one in
    // order.
    EXPECT_TRUE(m_printed.contains(u"  - sounds/09.mov"_s));
    EXPECT_TRUE(m_printed.contains(u"[WebView] Error: 在以下位置都找不到 recording_history.html 文件:"_s));

    // The inline page has no update function: the renderer defines one, then two pushes follow.
    m_view.updateFunctionType = u"undefined"_s;
    m_view.pageFinished();
    // The type check is the fourth script and is still unanswered here. The fifth, the renderer,
    // is sent because the answer turns out to be undefined.
    ASSERT_EQ(m_view.scripts.size(), 4);
    EXPECT_EQ(m_view.scripts[0], WebContentView::consoleCaptureScript());
    EXPECT_EQ(m_view.scripts[1], u"document.documentElement.innerHTML.substring(0, 200)"_s);
    EXPECT_EQ(m_view.scripts[2], u"window.onerror ? 'has error handler' : 'no error handler'"_s);
    EXPECT_EQ(m_view.scripts[3], u"typeof window.updateHistoryData"_s);
    m_view.answerPending();
    EXPECT_EQ(m_view.scripts[4], WebContentView::fallbackRendererScript());
    EXPECT_TRUE(m_view.scripts[4].contains(u"window.updateHistoryData = function"_s));
    EXPECT_TRUE(m_printed.contains(u"[WebView] JS函数检查结果: undefined"_s));

    // From here on the fake reports the function as present, as a real page would once the
    // renderer has run.
    m_view.updateFunctionType = u"function"_s;
    // runScheduled() gives the delays of the blocks it ran. The first run holds 500 ms alone, so
    // the push at 1500 ms is not scheduled until the first one has run.
    std::vector<std::chrono::milliseconds> delays = runScheduled();
    EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>{500ms});
    EXPECT_TRUE(m_printed.contains(u"[WebView] 开始发送数据到Web"_s));
    delays = runScheduled();
    EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>{1500ms});
    EXPECT_TRUE(m_printed.contains(u"[WebView] 第二次发送数据（确保服务器数据已加载）"_s));
    EXPECT_EQ(printedStartingWith(u"[WebBridge] sendDataToWeb 被调用"_s), 2);
    settle();
    // The printed lines show that a push was asked for; this shows that both reached the view.
    EXPECT_EQ(m_view.pushes().size(), 2);
}

TEST_F(WebContentViewTest, ThePushesOfAGoneCoordinatorDoNothing)
{
    content().setUp();
    m_view.pageFinished();
    m_view.answerPending();
    // The coordinator goes after the function check has been answered, while its follow-up waits
    // in the scheduler. The bridge is still alive, so a push that slipped through would be seen in
    // its printed lines.
    m_content.reset();
    m_view.pageFinished(); // the view's handler holds it weakly
    runScheduled();
    EXPECT_EQ(printedStartingWith(u"[WebBridge] sendDataToWeb"_s), 0);
}
