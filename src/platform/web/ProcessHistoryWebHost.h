#pragma once

#include "platform/web/HistoryWebHost.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSize>
#include <QStringList>

#include <chrono>
#include <memory>

class EmbeddedWindowSlot;
class QQuickItem;
class QTimer;
class WebViewChannel;

// The history page's web view in a process of its own (the program "vorlin-webview", which runs
// WebEngineHistoryWebHost and its view), so that this process never loads Qt WebEngine: once the
// page closes, the engine's memory goes with its process.
//
// The view's item in this process is HistoryWebView.qml, which attaches itself with attach():
// that starts the process, whose window then shows in a native window kept over the item, at
// the scale of the item's window. The item's destruction (or this object's) ends the process,
// waiting for it a bounded time, then killing it. The process keeps the navigation policy and
// the own-page check of posts; addresses it hands over to the desktop's browser are opened
// here, http(s) only.
//
// A process that cannot start, does not get ready in time, breaks the connection or dies sets
// failureMessage (the item shows it) and prints a "[WebView] " line. A call whose message is
// too long to send prints one and fails alone. Every evaluation's
// completion runs exactly once: with an error when the view is not there, when the process is
// gone or goes, or when no answer comes within evaluationTimeout.
//
// Main thread only.
class ProcessHistoryWebHost : public QObject, public HistoryWebHost {
    Q_OBJECT
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failureMessageChanged)
public:
    struct Options {
        // The web view program; empty: beside this program, or in its installed place.
        QString program;
        std::function<void(const QUrl&)> openExternally; // the desktop's browser by default
        std::function<void(const QString& line)> print;   // standard output by default
        std::chrono::milliseconds evaluationTimeout{30'000};
        std::chrono::milliseconds startTimeout{60'000};
        std::chrono::milliseconds quitTimeout{5'000};
    };

    explicit ProcessHistoryWebHost(QObject* parent = nullptr);
    explicit ProcessHistoryWebHost(Options options, QObject* parent = nullptr);
    ~ProcessHistoryWebHost() override;

    // HistoryWebHost
    void evaluateJavaScript(const QString& script, ScriptCompletion completion = {}) override;
    void loadPage(const QUrl& url) override;
    void loadHtml(const QString& html) override;
    void addMessageHandler(const QString& name, MessageHandler handler) override;
    void removeMessageHandler(const QString& name) override;
    void setPageFinishedHandler(std::function<void()> handler) override;

    // Where the web view program is looked for when Options.program is empty.
    static QString standardProgram();

    QString failureMessage() const { return m_failureMessage; }
    // The running web view process (0 for none) and its window, once it is ready (0 before).
    qint64 processId() const;
    quintptr viewWindowId() const { return m_viewWindow; }

    // Called by the item. attach() starts the process once the item is in a window and emits
    // viewAttached(); a second item replaces the first.
    Q_INVOKABLE void attach(QQuickItem* item);
    // The colour behind the page's transparent parts.
    Q_INVOKABLE void setBackground(const QColor& color);
    // The item got the keyboard focus: the page gets it.
    Q_INVOKABLE void focusView();

Q_SIGNALS:
    void viewAttached();
    void failureMessageChanged();

private:
    void start();
    void stop();
    void receive(const QJsonObject& message);
    void finishEvaluation(int id, Result<QVariant> result);
    // The evaluation's completion, no longer pending, its time-out stopped.
    ScriptCompletion takePending(int id);
    void failPendingEvaluations(const QString& why);
    void fail(const QString& logLine, const QString& message);
    // Asked: the closed connection ends it, or a kill after quitTimeout. Killed: at once.
    enum class Ending { Asked, Killed };
    void endProcess(Ending ending);
    void send(const QJsonObject& message);
    void refuse(const QJsonObject& message);
    void sendSize(QSize size);
    void sendHandlerNames();
    void dropChannel();
    void takeFocusBack();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void print(const QString& text) const;

    Options m_options;
    QPointer<QQuickItem> m_item;
    std::unique_ptr<EmbeddedWindowSlot> m_slot;
    QProcess* m_process = nullptr; // child until it is dropped
    QPointer<QTimer> m_startLimit; // the process's child until the view is ready
    WebViewChannel* m_channel = nullptr; // child until it is dropped
    QHash<QString, MessageHandler> m_handlers;
    QStringList m_handlerNames; // in the order they were added
    std::function<void()> m_pageFinished;
    struct Pending {
        ScriptCompletion completion;
        QTimer* timeout = nullptr; // child; stopped with the answer, not left to wake the program later
    };
    QHash<int, Pending> m_pending;
    int m_nextId = 0;
    QString m_failureMessage;
    QString m_background;
    bool m_waitingForWindow = false; // attached, the item not yet in a window
    QList<QJsonObject> m_unsent;
    quintptr m_viewWindow = 0;
};
