#pragma once

#include "base/JsonNode.h"
#include "base/Result.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

// The web view of the recording-history page as its bridge sees it: scripts evaluated in the
// shown page, pages loaded into it, and named message handlers that the page reaches by posting
// to window.webkit.messageHandlers.<name>.postMessage(body).
//
// Main thread only. Completions and handlers run on the main thread, never inside the call that
// caused them.
class HistoryWebHost {
public:
    // The script's completion value (a text, number, Boolean, map or list; invalid for undefined
    // and null), or an error whose description is the thrown exception's text.
    using ScriptCompletion = std::function<void(Result<QVariant>)>;
    // The posted body as JSON, with its text for exact numbers (valid during the call only);
    // null when the page posted nothing.
    using MessageHandler = std::function<void(const JsonNode& body)>;

    virtual ~HistoryWebHost() = default;

    // Evaluates the script in the page shown now. The completion runs once; with an error when
    // the view is gone, also for evaluations still pending when it goes.
    virtual void evaluateJavaScript(const QString& script, ScriptCompletion completion = {}) = 0;
    // Loads one of the application's resource pages ("qrc:/web/recording_history.html").
    virtual void loadPage(const QUrl& url) = 0;
    // Shows an HTML text without a base address.
    virtual void loadHtml(const QString& html) = 0;
    // The handler of posts to that name; a second one replaces the first. Pages created from now
    // on see the name.
    virtual void addMessageHandler(const QString& name, MessageHandler handler) = 0;
    // Posts to that name are dropped from now on.
    virtual void removeMessageHandler(const QString& name) = 0;
    // Runs after every page that finished loading successfully (not after failed loads).
    virtual void setPageFinishedHandler(std::function<void()> handler) = 0;
};
