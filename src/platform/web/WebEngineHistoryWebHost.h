#pragma once

#include "platform/web/HistoryWebHost.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

class HistoryMessagePort;

// The history page's web view on Qt WebEngine, in the web view process (vorlin-webview), which
// the program's ProcessHistoryWebHost drives. The view itself is the QML item of
// HistoryWebEngineView.qml (Qt's web view has no C++ interface): it attaches itself with attach(),
// runs what this object asks for through its signals and reports back through the invokable
// members. The page reaches the message handlers through a web channel and an injected script
// that defines window.webkit.messageHandlers.<name>.postMessage(body); posts made before the
// channel is ready are queued in order.
//
// Only the application's own pages (compiled-in "qrc:" resources) and HTML texts loaded here
// are shown: an http(s) link or script navigation goes to openExternally instead, every other
// address and every new window is dropped. A post counts only while the view shows one of the
// application's own pages, checked as it arrives. The web inspector exists in debug builds only.
//
// Main thread only.
class WebEngineHistoryWebHost : public QObject, public HistoryWebHost {
    Q_OBJECT
    Q_PROPERTY(bool developerExtrasEnabled READ developerExtrasEnabled CONSTANT)
public:
    struct Options {
        // Where an http(s) address goes; the desktop's browser (QDesktopServices) by default.
        std::function<void(const QUrl&)> openExternally;
    };

    // The name the message port has on the web channel.
    static constexpr const char* PortName = "vorlinHistoryPort";

    explicit WebEngineHistoryWebHost(QObject* parent = nullptr);
    explicit WebEngineHistoryWebHost(Options options, QObject* parent = nullptr);
    ~WebEngineHistoryWebHost() override;

    // HistoryWebHost
    void evaluateJavaScript(const QString& script, ScriptCompletion completion = {}) override;
    void loadPage(const QUrl& url) override;
    void loadHtml(const QString& html) override;
    void addMessageHandler(const QString& name, MessageHandler handler) override;
    void removeMessageHandler(const QString& name) override;
    void setPageFinishedHandler(std::function<void()> handler) override;

    // Whether the address is one of the application's own pages.
    static bool isOwnPage(const QUrl& url);

    bool developerExtrasEnabled() const;

    // Called by the view. attach() registers the message port on the view's web channel and
    // emits viewAttached(); a view that is destroyed detaches itself.
    Q_INVOKABLE void attach(QObject* view, QObject* webChannel);
    // The scripts every new document gets first, at its creation: the web channel's client and
    // the message shim for the handler names registered now.
    Q_INVOKABLE QString userScript() const;
    // Whether the view may follow a navigation to the address; http(s) main-frame addresses are
    // handed to openExternally.
    Q_INVOKABLE bool acceptNavigation(const QUrl& url, bool isMainFrame);
    Q_INVOKABLE void pageLoadSucceeded();
    Q_INVOKABLE void finishEvaluation(int token, const QVariant& result);

Q_SIGNALS:
    void viewAttached();
    // For the view: evaluate the script and answer finishEvaluation(token, result).
    void evaluationRequested(const QString& script, int token);
    void pageRequested(const QUrl& url);
    void htmlRequested(const QString& html);

private:
    void receivePost(const QString& name, const QString& bodyJson);
    void failPendingEvaluations();
    QUrl shownUrl() const;

    Options m_options;
    HistoryMessagePort* m_port; // child
    QPointer<QObject> m_view;
    QHash<QString, MessageHandler> m_handlers;
    QStringList m_handlerNames; // in the order they were added
    std::function<void()> m_pageFinished;
    QHash<int, ScriptCompletion> m_pending;
    int m_nextToken = 0;
    bool m_htmlRequested = false; // the next data: navigation is the HTML text loaded here
};
