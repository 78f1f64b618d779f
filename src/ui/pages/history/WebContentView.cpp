/*
 * Connects the web view to the bridge and brings the history page to its first data. setUp()
 * registers the message handlers, gives the bridge its view and loads the first page it finds, or
 * a built-in error page. Once a page has finished, scripts install the console capture, probe the
 * page and run the fallback renderer, whose result schedules two data pushes. Script callbacks
 * hold a QPointer to this object and delayed blocks go through later(), because either may come
 * due after the object is gone.
 */
#include "WebContentView.h"

#include "history/JSMessage.h"
#include "history/JSMessageType.h"
#include "history/WebHistoryBridge.h"
#include "platform/store/AppPaths.h"
#include "platform/web/HistoryWebHost.h"

#include <QFile>
#include <QPointer>

namespace {

// A diagnostic script's outcome as a line shows it: its value after one prefix, or its error
// after the other.
QString outcome(const Result<QVariant>& result, const QString& valuePrefix, const QString& errorPrefix)
{
    // A value with no text form shows as its prefix alone, since QVariant::toString() then gives
    // an empty string.
    return result.ok() ? valuePrefix + result->toString() : errorPrefix + result.error().localizedDescription();
}

// Each wrapper calls the original first, then posts the joined text to the consoleLog handler that
// setUp() registers. The handler is looked up at each call, so logging still works without it.
// console.warn('a', 1) arrives as "[WARN] a 1", and a plain object as "[object Object]".
const char* const kConsoleCapture = R"JS(
(function () {
    function relay(prefix, original) {
        return function () {
            original.apply(console, arguments);
            var handlers = window.webkit && window.webkit.messageHandlers;
            if (handlers && handlers.consoleLog)
                handlers.consoleLog.postMessage(prefix + Array.prototype.map.call(arguments, String).join(' '));
        };
    }
    console.log = relay('', console.log);
    console.error = relay('[ERROR] ', console.error);
    console.warn = relay('[WARN] ', console.warn);
})();
)JS";

// The styles are inline, so the page needs no resource file; it is shown just when the page's own
// file was not found.
const char* const kInlineErrorPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>
body { background: transparent; color: white; font-family: system-ui, sans-serif; font-size: 14px;
       text-align: center; padding: 20px; }
.warning { color: #FF9500; }
ol { text-align: left; max-width: 400px; margin: 0 auto; }
.ok { color: #34C759; font-size: 12px; }
</style></head>
<body>
<h2>📁 文件加载错误</h2>
<p>无法找到 web/recording_history.html 文件</p>
<p class="warning">请检查以下步骤：</p>
<ol>
<li>确认 resources/web/recording_history.html 存在于源码树中</li>
<li>重新运行 CMake，让资源列表收录这个文件</li>
<li>重新构建程序，让页面编译进程序的资源</li>
</ol>
<p class="ok">显示此页面说明 Native-Web 通信已正常工作 ✅</p>
</body></html>
)HTML";

} // namespace

WebContentView::WebContentView(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

void WebContentView::print(const QString& text) const
{
    m_options.print(QStringLiteral("[WebView] ") + text);
}

void WebContentView::later(std::chrono::milliseconds delay, std::function<void()> block)
{
    // Tying the block to this object is what lets callers capture a bare this.
    m_options.scheduleOnMain(delay, Dispatch::whileAlive(this, std::move(block)));
}

void WebContentView::setUp()
{
    HistoryWebHost* webView = m_options.webView;
    WebHistoryBridge* bridge = m_options.bridge;
    // The name is copied into each handler because the loop's reference does not outlast the loop.
    // The bridge is held as a bare pointer, so these handlers must not be called once it is gone.
    for (const QString& name : JSMessageTypes::allRawValues())
        webView->addMessageHandler(name, [bridge, name](const JsonNode& body) { bridge->handleMessage(name, body); });
    webView->addMessageHandler(QStringLiteral("consoleLog"), [self = QPointer(this)](const JsonNode& body) {
        if (self)
            self->handleConsoleLog(body.value);
    });
    bridge->setWebView(webView);
    webView->setPageFinishedHandler([self = QPointer(this)] {
        if (self)
            self->pageFinished();
    });
    // Loading comes last, so the handlers are in place before the page can post a message or
    // finish.
    loadRecordingHistoryPage();
}

void WebContentView::loadRecordingHistoryPage()
{
    const HistoryPages& pages = m_options.pages;
    // The debug list page wins over the regular one when both exist.
    std::optional<QString> page = pages.debugListPage();
    if (!page)
        page = pages.listPage();
    if (!page) {
        const QStringList html = pages.topLevelHtml();
        print(QStringLiteral("找到的所有HTML文件: [") + html.join(QStringLiteral(", ")) + u']');
        for (const QString& candidate : html) {
            // The first match in list order is taken: with "recording_history_old.html" ahead of
            // "recording_history.html", the old one is loaded.
            if (candidate.contains(u"recording_history")) {
                page = candidate;
                break;
            }
        }
    }
    if (page) {
        print(QStringLiteral("成功加载本地 HTML 文件: ") + *page);
        m_options.webView->loadPage(AppPaths::resourceUrl(*page));
        return;
    }
    print(QStringLiteral("Error: 在以下位置都找不到 recording_history.html 文件:"));
    print(QStringLiteral("  1. 资源文件夹 web 中的 recording_history.html"));
    print(QStringLiteral("  2. 资源根目录中的 recording_history.html"));
    print(QStringLiteral("Bundle 中的所有资源文件:"));
    // mid() stops at the end of a shorter list, so kListedResources is just an upper bound.
    for (const QString& resource : pages.all().mid(0, kListedResources))
        m_options.print(QStringLiteral("  - ") + resource);
    m_options.webView->loadHtml(inlineErrorPage());
}

void WebContentView::pageFinished()
{
    HistoryWebHost* webView = m_options.webView;
    print(QStringLiteral("页面加载完成，准备发送数据"));
    // Goes first, so that console output of the scripts below is relayed too.
    webView->evaluateJavaScript(consoleCaptureScript());
    // This probe and the next are for the log alone: nothing waits for their results, and an error
    // is printed like a value.
    webView->evaluateJavaScript(QStringLiteral("document.documentElement.innerHTML.substring(0, 200)"),
                                [self = QPointer(this)](Result<QVariant> result) {
        if (self)
            self->print(outcome(result, QStringLiteral("HTML内容前200字符: "), QStringLiteral("无法获取HTML内容: ")));
    });
    webView->evaluateJavaScript(QStringLiteral("window.onerror ? 'has error handler' : 'no error handler'"),
                                [self = QPointer(this)](Result<QVariant> result) {
        const QString prefix = QStringLiteral("错误处理器状态: ");
        if (self)
            self->print(outcome(result, prefix, prefix));
    });
    // The steps are nested to fix their order: the type is checked before the fallback can define
    // anything, and pushes are scheduled only once the fallback has answered.
    webView->evaluateJavaScript(QStringLiteral("typeof window.updateHistoryData"),
                                [self = QPointer(this), webView](Result<QVariant> result) {
        if (!self)
            return;
        self->print(outcome(result, QStringLiteral("JS函数检查结果: "), QStringLiteral("检查JS函数时出错: ")));
        // Run whatever the check found, even an error. Its own result is only printed, so the
        // pushes follow a failed script as well.
        webView->evaluateJavaScript(fallbackRendererScript(), [self](Result<QVariant> defined) {
            if (!self)
                return;
            const QString prefix = QStringLiteral("函数定义后的类型: ");
            self->print(outcome(defined, prefix, prefix));
            self->schedulePushes();
        });
    });
}

void WebContentView::schedulePushes()
{
    later(kFirstPushDelay, [this] {
        print(QStringLiteral("开始发送数据到Web"));
        m_options.bridge->sendDataToWeb();
        // This delay counts from the first push, not from the end of loading, so the second push
        // comes after the sum of both delays.
        later(kSecondPushDelay, [this] {
            print(QStringLiteral("第二次发送数据（确保服务器数据已加载）"));
            m_options.bridge->sendDataToWeb();
        });
    });
}

void WebContentView::handleConsoleLog(const QJsonValue& body)
{
    // Calls the printer directly, as print() would put the "[WebView]" prefix in front. Strings
    // are shown as they are; other values go through loggableBody().
    m_options.print(QStringLiteral("[JS Console] ") + (body.isString() ? body.toString() : JSMessage::loggableBody(body)));
}

QString WebContentView::consoleCaptureScript()
{
    return QString::fromUtf8(kConsoleCapture);
}

QString WebContentView::fallbackRendererScript()
{
    QFile file(AppPaths::resourcePath(QStringLiteral("web/fallback_list_renderer.js")));
    // A file that cannot be opened gives an empty script, which defines nothing when evaluated,
    // and pageFinished() carries on.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString WebContentView::inlineErrorPage()
{
    return QString::fromUtf8(kInlineErrorPage);
}
