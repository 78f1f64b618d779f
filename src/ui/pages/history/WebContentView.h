#pragma once

#include "base/Dispatch.h"
#include "history/HistoryPages.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class HistoryWebHost;
class WebHistoryBridge;

// The web view in the lower part of the recording-history page, seen from the application: it
// connects the view with the page's bridge, finds and loads the list page (or shows an inline
// error page), relays the page's console, and after every finished page load injects the
// console relay and the fallback list renderer and asks the bridge for two pushes.
//
// Main thread only. The delayed pushes hold it weakly. Every printed line begins "[WebView] " or
// "[JS Console] " and goes to standard output only.
class WebContentView : public QObject {
    Q_OBJECT
public:
    struct Options {
        HistoryWebHost* webView = nullptr; // not owned; outlives this
        WebHistoryBridge* bridge = nullptr; // not owned; outlives this
        HistoryPages pages = HistoryPages();
        MainScheduler scheduleOnMain;
        std::function<void(const QString& line)> print;
    };

    static constexpr std::chrono::milliseconds kFirstPushDelay{500};
    static constexpr std::chrono::milliseconds kSecondPushDelay{1500};
    static constexpr int kListedResources = 10;

    explicit WebContentView(Options options, QObject* parent = nullptr);

    // Once the view exists: the bridge handles the 23 page messages and this the "consoleLog"
    // relay, the bridge gets the view, the page-finished steps are hooked up and the page loads.
    void setUp();
    // The first of the debug list page, the list page and any top-level page named after it; the
    // inline error page when there is none.
    void loadRecordingHistoryPage();
    // The steps after every finished page load.
    void pageFinished();
    void handleConsoleLog(const QJsonValue& body);

    // Replaces console.log, console.error and console.warn with relays to "consoleLog".
    static QString consoleCaptureScript();
    // Defines window.updateHistoryData (and its helpers) on a page that lacks it; its value is
    // the function's type afterwards.
    static QString fallbackRendererScript();
    // Shown without a base address when no list page is found.
    static QString inlineErrorPage();

private:
    void print(const QString& text) const;
    void later(std::chrono::milliseconds delay, std::function<void()> block);
    void schedulePushes();

    Options m_options;
};
