// The list renderer the view injects into pages that lack window.updateHistoryData.

#include "WebViewFixture.h"

#include "ui/pages/history/WebContentView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Injects the fallback list renderer into a bare test page and checks the document it builds. The
// data goes in as JSON through window.updateHistoryData, with window.currentPage set beforehand,
// and the result is read back through selectors on the injected classes. Loading a page discards
// its script state, so a test that loads one again has to inject the renderer again before it can
// render. The last test follows the opposite direction, from clicks in the rows to messages in the
// application.
class FallbackRendererTest : public WebViewFixture {
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        load(QUrl(u"qrc:/test-pages/renderer.html"_s));
        // The script gives "function" after installing the renderer, but also on a page that
        // already has the function, so the value does not tell the two apart.
        ASSERT_EQ(evaluateText(WebContentView::fallbackRendererScript()), u"function"_s);
    }

    // Shows that many completed sessions ("t1", "t2", …) on the given page.
    void render(int sessions, int currentPage, const QString& text = u"文本"_s)
    {
        QJsonArray completed;
        for (int i = 1; i <= sessions; ++i) {
            completed.append(QJsonObject{{u"id"_s, u"id%1"_s.arg(i)}, {u"timestamp"_s, u"t%1"_s.arg(i)},
                                         {u"duration"_s, u"1:00"_s}, {u"recognizedText"_s, text}});
        }
        const QString data = QString::fromUtf8(QJsonDocument(QJsonObject{{u"completedSessions"_s, completed}}).toJson(QJsonDocument::Compact));
        // The page number is set first because the update draws the page that is current at that
        // moment. The data is filled in by the last arg() call, so a percent sign followed by a
        // digit in a text is not taken for a placeholder.
        evaluate(u"window.currentPage = %1; window.updateHistoryData(%2)"_s.arg(currentPage).arg(data));
    }
    QString texts(const QString& selector)
    {
        // The selector stands between single quotes and must not contain one. No match gives an
        // empty string, the same as a single element without text.
        return evaluateText(u"Array.from(document.querySelectorAll('%1')).map(e => e.textContent).join(',')"_s.arg(selector));
    }
};

} // namespace

TEST_F(FallbackRendererTest, TenRowsAPageAndABarOfAtMostFivePages)
{
    render(45, 3);
    EXPECT_EQ(texts(u".injected-heading"_s), u"已完成录音 (45条)"_s);
    QStringList expectedRows;
    // Page 3 starts after two pages of ten: sessions 21 to 30.
    for (int i = 21; i <= 30; ++i)
        expectedRows.append(u"t%1"_s.arg(i));
    EXPECT_EQ(texts(u".injected-row .injected-time"_s), expectedRows.join(u','));
    // 45 sessions make five pages, which all fit in the bar, so there are no dots.
    EXPECT_EQ(texts(u".injected-pagination > *"_s), u"上一页,1,2,3,4,5,下一页"_s);
    EXPECT_EQ(texts(u".injected-page-button.active"_s), u"3"_s);
    EXPECT_EQ(evaluateText(u"document.getElementById('empty-state').style.display"_s), u"none"_s);

    render(100, 7);
    // Ten pages with 7 current: the bar shows two on either side, 5 to 9, and adds the first and
    // the last page. Dots stand for the missing 2 to 4; between 9 and 10 nothing is missing.
    EXPECT_EQ(texts(u".injected-pagination > *"_s), u"上一页,1,...,5,6,7,8,9,10,下一页"_s);
    evaluate(u"window.changePage(10)"_s);
    // Nothing follows page 10, so the five pages move back to 6 to 10 and do not shrink to 8 to
    // 10.
    EXPECT_EQ(texts(u".injected-pagination > *"_s), u"上一页,1,...,6,7,8,9,10,下一页"_s);
    EXPECT_EQ(evaluateText(u"document.querySelectorAll('.injected-page-button')[document.querySelectorAll('.injected-page-button').length - 1].disabled"_s),
              u"true"_s);

    render(8, 1);
    // Eight sessions fit on one page, and then there is no bar.
    EXPECT_EQ(texts(u".injected-pagination > *"_s), QString());
    // Drawn over the eight rows from before, so an empty list must also remove the old rows.
    render(0, 1);
    EXPECT_EQ(evaluateText(u"document.getElementById('empty-state').style.display"_s), u"flex"_s);
    EXPECT_EQ(evaluateText(u"document.getElementById('sessions-container').childElementCount"_s), u"0"_s);
}

TEST_F(FallbackRendererTest, MarkupInTheDataIsShownAsText)
{
    // Inserted as HTML, the broken image would become an element and run its onerror code. The
    // string has 47 characters, below the 50 at which a preview is cut, so it must come back
    // whole.
    const QString markup = u"<b>粗</b><img src=x onerror=\"window.injected=1\">"_s;
    render(1, 1, markup);
    EXPECT_EQ(texts(u".injected-preview"_s), markup);
    EXPECT_EQ(evaluateText(u"document.querySelector('#sessions-container b, #sessions-container img') === null"_s), u"true"_s);
    render(1, 1, u"字"_s.repeated(60));
    EXPECT_EQ(texts(u".injected-preview"_s), u"字"_s.repeated(50) + u"..."_s);
    render(1, 1, QString());
    EXPECT_EQ(texts(u".injected-preview"_s), u"(无文本)"_s);
}

TEST_F(FallbackRendererTest, RowsPostToTheApplicationAndAPageOfItsOwnIsLeftAlone)
{
    recordMessages({u"navigateToDetail"_s, u"copyText"_s, u"deleteSession"_s});
    // SetUp loaded its page before these handlers were registered, so the page is loaded anew with
    // them in place, and the renderer injected again.
    load(QUrl(u"qrc:/test-pages/renderer.html"_s));
    evaluate(WebContentView::fallbackRendererScript());
    render(2, 1, u"第二条"_s);
    evaluate(u"document.querySelectorAll('.injected-row')[1].click()"_s);
    // The menu item lies inside the row, whose own click opens the detail. That copyText is
    // followed directly by deleteSession shows that the click on the item did not open the detail
    // as well.
    evaluate(u"document.querySelectorAll('.injected-row')[1].querySelectorAll('.injected-menu-item')[0].click()"_s);
    // The call and the click together make one deletion message, for id1.
    evaluate(u"window.deleteSession('id1'); document.querySelector('.injected-delete').click()"_s);
    ASSERT_TRUE(waitForWebView([&] { return m_messages.size() == 3; }));
    EXPECT_EQ(m_messages[0].name, u"navigateToDetail"_s);
    EXPECT_EQ(m_messages[0].body, (QJsonObject{{u"sessionId"_s, u"id2"_s}}));
    EXPECT_EQ(m_messages[1].name, u"copyText"_s);
    EXPECT_EQ(m_messages[1].body, (QJsonObject{{u"sessionId"_s, u"id2"_s}, {u"text"_s, u"第二条"_s}}));
    EXPECT_EQ(m_messages[2].name, u"deleteSession"_s);
    EXPECT_EQ(m_messages[2].body, (QJsonObject{{u"sessionId"_s, u"id1"_s}}));

    // Our list page defines the function: the renderer changes nothing.
    load(QUrl(u"qrc:/web/recording_history.html"_s));
    // A mark on the function object tells the page's own function from a replacement, since typeof
    // is the same for both.
    evaluate(u"window.updateHistoryData.marker = 'ours'"_s);
    EXPECT_EQ(evaluateText(WebContentView::fallbackRendererScript()), u"function"_s);
    EXPECT_EQ(evaluateText(u"window.updateHistoryData.marker"_s), u"ours"_s);
    EXPECT_EQ(evaluateText(u"typeof window.toggleMenu"_s), u"undefined"_s);
}
