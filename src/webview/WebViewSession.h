#pragma once

#include <QJsonObject>
#include <QObject>

#include <memory>

class QQuickView;
class QWindow;
class WebEngineHistoryWebHost;
class WebViewChannel;

// The web view process's side of its connection with the program: it carries out what the
// program asks of the history page's web view (WebEngineHistoryWebHost with its view, in a
// window put into the program's window) and reports back what the page does.
//
// Main thread only. The process ends when the connection closes.
class WebViewSession : public QObject {
    Q_OBJECT
public:
    // The channel is not owned; its end ends the session's use of it.
    WebViewSession(WebViewChannel* channel, QWindow* container, QObject* parent = nullptr);
    ~WebViewSession() override;

    // Called by the view: Tab (forward) or Shift+Tab left the page.
    Q_INVOKABLE void leaveFocus(bool forward);

private:
    void receive(const QJsonObject& message);
    void send(const QJsonObject& message);
    void setHandlerNames(const QStringList& names);
    bool eventFilter(QObject* watched, QEvent* event) override;

    WebViewChannel* m_channel;
    std::unique_ptr<WebEngineHistoryWebHost> m_host;
    std::unique_ptr<QQuickView> m_view;
    QStringList m_handlerNames;
};
