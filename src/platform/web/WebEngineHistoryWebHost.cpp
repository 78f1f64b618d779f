/*
 * Drives a web view it knows only as a QObject: loads and scripts go out as signals, and results
 * come back through finishEvaluation() and pageLoadSucceeded(). attach() ties the host to the view
 * and registers the message port on its web channel; userScript() gives the page the matching
 * postMessage() functions. Posts return through receivePost(), which takes them only while an own
 * page is shown. loadHtml() and acceptNavigation() share m_htmlRequested, which lets one requested
 * text through the navigation policy. An evaluation stays in m_pending under its token until its
 * answer or the view's end.
 */
#include "WebEngineHistoryWebHost.h"

#include "base/Dispatch.h"
#include "platform/web/HistoryMessagePort.h"
#include "platform/web/WebEngineShareContext.h"

#include <QDesktopServices>
#include <QFile>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The key under which a wrapped script hands back what it caught.
const QString kThrownKey = QStringLiteral("__vorlinScriptThrew");

// The web channel's client comes with Qt WebChannel as a resource of its library, which the
// view has loaded by the time it asks for its scripts.
QString webChannelClient()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// window.webkit.messageHandlers.<name>.postMessage(body) for each name: the body goes over as
// JSON text (null when there is none), queued in order until the channel is ready.
const char* const kMessageShim = R"JS(
(function () {
    'use strict';
    var queue = [];
    var port = null;
    function send(name, body) {
        var text = body === undefined ? 'null' : JSON.stringify(body);
        if (text === undefined)
            text = 'null';
        if (port)
            port.post(name, text);
        else
            queue.push([name, text]);
    }
    var handlers = {};
    %1.forEach(function (name) {
        handlers[name] = Object.freeze({ postMessage: function (body) { send(name, body); } });
    });
    Object.defineProperty(window, 'webkit', {
        value: Object.freeze({ messageHandlers: Object.freeze(handlers) })
    });
    new QWebChannel(qt.webChannelTransport, function (channel) {
        port = channel.objects.%2;
        queue.forEach(function (message) { port.post(message[0], message[1]); });
        queue = [];
    });
})();
)JS";

Error scriptError(const QString& description)
{
    return Error{.domain = QStringLiteral("WebEngineHistoryWebHost"), .code = 1, .description = description};
}


} // namespace

WebEngineHistoryWebHost::WebEngineHistoryWebHost(QObject* parent)
    : WebEngineHistoryWebHost(Options{}, parent)
{
}

WebEngineHistoryWebHost::WebEngineHistoryWebHost(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_port(new HistoryMessagePort([this](const QString& name, const QString& body) { receivePost(name, body); }, this))
{
    if (!m_options.openExternally)
        m_options.openExternally = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Made before the page's view, which needs it.
    WebEngineShareContext::ensure();
}

WebEngineHistoryWebHost::~WebEngineHistoryWebHost()
{
    failPendingEvaluations();
}

bool WebEngineHistoryWebHost::isOwnPage(const QUrl& url)
{
    // "qrc:/web/recording_history.html" passes; a qrc address with a host, or a path not ending in
    // ".html", does not.
    return url.scheme() == u"qrc" && url.host().isEmpty() && url.path().endsWith(u".html");
}

bool WebEngineHistoryWebHost::developerExtrasEnabled() const
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

// The script goes out inside a try block: `1 + 1` gives 2, while `throw 'x'` gives a map with 'x'
// under the marker key. The newline before the closing brace ends a trailing // comment that would
// swallow the brace. Both texts are put in by one arg() call, so a "%2" within the script stays as
// it is.
void WebEngineHistoryWebHost::evaluateJavaScript(const QString& script, ScriptCompletion completion)
{
    if (!m_view) {
        if (completion)
            Dispatch::mainAsync([completion] { completion(scriptError(QStringLiteral("网页视图不存在"))); });
        return;
    }
    const int token = ++m_nextToken;
    // Stored before the signal, since a directly connected view may answer while it is being
    // emitted.
    m_pending.insert(token, std::move(completion));
    // A try statement's completion value is its block's: the script's own value, or the
    // exception's text under the marker key.
    Q_EMIT evaluationRequested(QStringLiteral("try {%1\n} catch (e) { ({%2: String(e)}) }").arg(script, kThrownKey),
                               token);
}

void WebEngineHistoryWebHost::finishEvaluation(int token, const QVariant& result)
{
    // A token already answered, or failed with the view, gives an empty completion, so a late
    // result is ignored.
    ScriptCompletion completion = m_pending.take(token);
    if (!completion)
        return;
    // A result handed over from QML may be wrapped in a QJSValue, whose map would not be
    // recognised below.
    const QVariant value = result.canConvert<QJSValue>() ? result.value<QJSValue>().toVariant() : result;
    const QVariantMap map = value.toMap();
    // Only a map with the marker as its single key is an exception; one with further keys is the
    // script's own value.
    if (value.typeId() == QMetaType::QVariantMap && map.size() == 1 && map.contains(kThrownKey))
        completion(scriptError(map.value(kThrownKey).toString()));
    else
        completion(value);
}

void WebEngineHistoryWebHost::failPendingEvaluations()
{
    // The table is emptied at once, so an answer that still arrives finds no token and no
    // completion runs twice.
    const QHash<int, ScriptCompletion> pending = std::exchange(m_pending, {});
    for (const ScriptCompletion& completion : pending) {
        if (completion)
            Dispatch::mainAsync([completion] { completion(scriptError(QStringLiteral("网页视图不存在"))); });
    }
}

void WebEngineHistoryWebHost::loadPage(const QUrl& url)
{
    // Withdraws the permission of an earlier loadHtml() that has not been used yet.
    m_htmlRequested = false;
    Q_EMIT pageRequested(url);
}

void WebEngineHistoryWebHost::loadHtml(const QString& html)
{
    // Set before the signal, because the view may ask acceptNavigation() while handling it.
    m_htmlRequested = true;
    Q_EMIT htmlRequested(html);
}

void WebEngineHistoryWebHost::addMessageHandler(const QString& name, MessageHandler handler)
{
    if (!m_handlers.contains(name))
        m_handlerNames.append(name);
    // The names reach a page only through userScript(), so a page that already has its script does
    // not learn of a new one.
    m_handlers.insert(name, std::move(handler));
}

void WebEngineHistoryWebHost::removeMessageHandler(const QString& name)
{
    m_handlers.remove(name);
    m_handlerNames.removeAll(name);
}

void WebEngineHistoryWebHost::setPageFinishedHandler(std::function<void()> handler)
{
    m_pageFinished = std::move(handler);
}

void WebEngineHistoryWebHost::attach(QObject* view, QObject* webChannel)
{
    // Reached through its meta-object, so the library (which the view's QML import loads) is not
    // linked into every process.
    if (!view || !webChannel || !webChannel->inherits("QWebChannel"))
        return;
    m_view = view;
    // With the view gone no answer can come, so its waiting completions get an error now.
    connect(view, &QObject::destroyed, this, &WebEngineHistoryWebHost::failPendingEvaluations);
    // The name must be the one the shim looks up in channel.objects, which is why both use
    // PortName.
    QMetaObject::invokeMethod(webChannel, "registerObject", Q_ARG(QString, QLatin1String(PortName)),
                              Q_ARG(QObject*, m_port));
    Q_EMIT viewAttached();
}

QString WebEngineHistoryWebHost::userScript() const
{
    // A compact JSON array is also a JavaScript array literal, as in ["a","b"], so quotes inside a
    // name arrive escaped.
    const QString names = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m_handlerNames)).toJson(QJsonDocument::Compact));
    // The client must come first, as the shim creates a QWebChannel as soon as it runs.
    return webChannelClient() + QString::fromUtf8(kMessageShim).arg(names, QLatin1String(PortName));
}

bool WebEngineHistoryWebHost::acceptNavigation(const QUrl& url, bool isMainFrame)
{
    if (isOwnPage(url))
        return true;
    // The exchange stands last, so only a data: address in the main frame uses up the permission.
    // One loadHtml() allows one such navigation; a second is refused.
    if (url.scheme() == u"data" && isMainFrame && std::exchange(m_htmlRequested, false))
        return true;
    // A web link in the main frame opens outside, and the refusal below keeps the view on its
    // page.
    if (isMainFrame && (url.scheme() == u"http" || url.scheme() == u"https"))
        m_options.openExternally(url);
    return false;
}

void WebEngineHistoryWebHost::pageLoadSucceeded()
{
    // A copy: the handler may replace itself.
    if (const std::function<void()> finished = m_pageFinished)
        finished();
}

QUrl WebEngineHistoryWebHost::shownUrl() const
{
    // Without a view the address is empty, which isOwnPage() rejects, so posts are dropped then.
    return m_view ? m_view->property("url").toUrl() : QUrl();
}

void WebEngineHistoryWebHost::receivePost(const QString& name, const QString& bodyJson)
{
    if (!isOwnPage(shownUrl()))
        return;
    // A copy: the handler may remove itself.
    const MessageHandler handler = m_handlers.value(name);
    if (!handler)
        return;
    // Kept in a local because the node passed to the handler reads from this text.
    const QByteArray wrapped = (u'[' + bodyJson + u']').toUtf8();
    handler(postedBody(wrapped));
}
