#pragma once

#include "base/Dispatch.h"
#include "history/HistoryPanels.h"
#include "platform/web/HistoryWebHost.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

// What the parts of the history bridge share: the page they script, the native panels, the
// printed lines, and delayed steps that die with the bridge.
//
// Main thread only. Owned by the bridge (its `owner`); every delayed step and every script
// completion does nothing once the owner is gone. Every printed line begins "[WebBridge] ".
class BridgePage {
public:
    using Print = std::function<void(const QString& line)>;

    // The panels are not owned and outlive the owner.
    BridgePage(const QObject* owner, MainScheduler scheduleOnMain, HistoryPanels* panels, Print print);
    Q_DISABLE_COPY_MOVE(BridgePage)

    // The page's web view; not owned, outlives the bridge.
    void setWebView(HistoryWebHost* webView) { m_webView = webView; }
    HistoryWebHost* webView() const { return m_webView; }
    HistoryPanels& panels() const { return *m_panels; }
    const QObject* owner() const { return m_owner; }

    void print(const QString& text) const;
    // The block on the main thread after the delay, if the owner still exists then.
    void later(std::chrono::milliseconds delay, std::function<void()> block) const;
    void evaluate(const QString& script, HistoryWebHost::ScriptCompletion completion = {}) const;
    // Evaluates the script and prints the line when it ran (none when empty), else the prefix
    // with the error.
    void evaluateReporting(const QString& script, const QString& sentLine, const QString& failurePrefix) const;
    // An informational alert, shown from the main loop.
    void showAlert(const QString& title, const QString& message) const;

    static QString compactJson(const QJsonObject& object);
    // A call of the page's function that runs only when the page defines it.
    static QString guardedCall(const QString& function, const QString& arguments = {});

private:
    const QObject* m_owner;
    MainScheduler m_scheduleOnMain;
    HistoryPanels* m_panels;
    Print m_print;
    HistoryWebHost* m_webView = nullptr;
};
