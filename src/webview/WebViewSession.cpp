/*
 * Drives the history page's host and its QML view from channel messages. The constructor wires the
 * page's events to the channel, builds the view and ends by sending Ready with the window id.
 * receive() picks one action by the message type, while posted bodies, script results and other
 * page events go back through the same channel. m_handlerNames remembers which message handlers
 * are registered on the host, so a new list is applied as a difference.
 */
#include "WebViewSession.h"

#include "platform/web/KeyboardFocus.h"
#include "platform/web/WebEngineHistoryWebHost.h"
#include "platform/web/WebViewChannel.h"
#include "platform/web/WebViewProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>

namespace Protocol = WebViewProtocol;
using WebViewProtocol::message;
using namespace Qt::StringLiterals;

namespace {

// A posted body as JSON text: its own text where it has one, which keeps exact numbers.
QString bodyText(const JsonNode& body)
{
    if (!body.text.isEmpty())
        return QString::fromUtf8(body.text);
    // QJsonDocument holds only an array or object at its top, so a bare value is wrapped and the
    // two brackets cut off again: true becomes [true], then true.
    const QByteArray array = QJsonDocument(QJsonArray{body.value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

} // namespace

WebViewSession::WebViewSession(WebViewChannel* channel, QWindow* container, QObject* parent)
    : QObject(parent), m_channel(channel)
{
    m_host = std::make_unique<WebEngineHistoryWebHost>(WebEngineHistoryWebHost::Options{
        .openExternally = [this](const QUrl& url) { send(message(Protocol::OpenExternally, {{u"url"_s, url.toString()}})); },
    });
    m_host->setPageFinishedHandler([this] { send(message(Protocol::PageFinished)); });
    connect(channel, &WebViewChannel::received, this, &WebViewSession::receive);

    m_view = std::make_unique<QQuickView>();
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Must precede setSource(), which creates the root object with these properties.
    m_view->setInitialProperties({{u"host"_s, QVariant::fromValue<QObject*>(m_host.get())},
                                  {u"session"_s, QVariant::fromValue<QObject*>(this)}});
    m_view->setSource(QUrl(QStringLiteral("qrc:/webview/WebViewWindow.qml")));
    m_view->installEventFilter(this);
    // Embedded before show(), so it does not first appear as a window of its own.
    if (container)
        m_view->setParent(container);
    // One pixel until a Resize message gives the real size.
    m_view->setGeometry(0, 0, 1, 1);
    m_view->show();
    send(message(Protocol::Ready, {{u"window"_s, qint64(m_view->winId())}}));
}

// Defined here, where the types held by the unique_ptr members are complete. m_view is declared
// after m_host and so destroyed first, before the host its QML points to.
WebViewSession::~WebViewSession() = default;

void WebViewSession::send(const QJsonObject& message)
{
    // Drops the channel's result; the Evaluate answer calls the channel directly because it needs
    // it.
    m_channel->send(message);
}

void WebViewSession::leaveFocus(bool forward)
{
    send(message(Protocol::FocusLeft, {{u"forward"_s, forward}}));
}

void WebViewSession::receive(const QJsonObject& received)
{
    const QString type = received.value(u"type").toString();
    if (type == Protocol::Evaluate) {
        const int id = received.value(u"id").toInt();
        // The id travels with the answer, so the program can match it to its request.
        m_host->evaluateJavaScript(received.value(u"script").toString(), [this, id](Result<QVariant> result) {
            QJsonObject answer{{u"id"_s, id}};
            if (result.ok())
                answer.insert(u"value"_s, Protocol::toJson(*result));
            else
                answer.insert(u"error"_s, result.error().description);
            // A value too long to cross still answers.
            if (!m_channel->send(message(Protocol::Evaluated, answer)) && m_channel->isOpen())
                send(message(Protocol::Evaluated, {{u"id"_s, id}, {u"error"_s, u"结果太长，无法传回"_s}}));
        });
    } else if (type == Protocol::LoadPage) {
        m_host->loadPage(QUrl(received.value(u"url").toString()));
    } else if (type == Protocol::LoadHtml) {
        m_host->loadHtml(received.value(u"html").toString());
    } else if (type == Protocol::MessageHandlers) {
        QStringList names;
        for (const QJsonValue& name : received.value(u"names").toArray())
            names.append(name.toString());
        setHandlerNames(names);
    } else if (type == Protocol::Resize) {
        // A missing, zero or negative size becomes 1.
        m_view->resize(std::max(1, received.value(u"width").toInt()), std::max(1, received.value(u"height").toInt()));
    } else if (type == Protocol::Background) {
        m_view->setColor(QColor(received.value(u"color").toString()));
    } else if (type == Protocol::TakeFocus) {
        KeyboardFocus::give(m_view.get());
        QMetaObject::invokeMethod(m_view->rootObject(), "focusPage");
    }
}

void WebViewSession::setHandlerNames(const QStringList& names)
{
    // With a and b registered, the list b, c removes a, adds c and leaves b's handler untouched.
    for (const QString& name : std::as_const(m_handlerNames)) {
        if (!names.contains(name))
            m_host->removeMessageHandler(name);
    }
    for (const QString& name : names) {
        if (!m_handlerNames.contains(name))
            m_host->addMessageHandler(name, [this, name](const JsonNode& body) {
                send(message(Protocol::Posted, {{u"name"_s, name}, {u"body"_s, bodyText(body)}}));
            });
    }
    m_handlerNames = names;
}

bool WebViewSession::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the page gives it the keyboard (whether it has it, Qt cannot tell for a
    // window inside another program's).
    if (watched == m_view.get() && event->type() == QEvent::MouseButtonPress)
        KeyboardFocus::give(m_view.get());
    // The base class returns false, so the click still reaches the page.
    return QObject::eventFilter(watched, event);
}
