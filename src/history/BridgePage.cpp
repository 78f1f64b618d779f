/*
 * Gives the parts of the bridge one way to log, to defer steps and to run scripts in the page.
 * Deferred blocks are wrapped in a check that the owner is alive.
 */
#include "BridgePage.h"

#include <QJsonDocument>
#include <QPointer>

using namespace std::chrono_literals;

BridgePage::BridgePage(const QObject* owner, MainScheduler scheduleOnMain, HistoryPanels* panels, Print print)
    : m_owner(owner), m_scheduleOnMain(std::move(scheduleOnMain)), m_panels(panels), m_print(std::move(print))
{
}

void BridgePage::print(const QString& text) const
{
    m_print(QStringLiteral("[WebBridge] ") + text);
}

void BridgePage::later(std::chrono::milliseconds delay, std::function<void()> block) const
{
    m_scheduleOnMain(delay, Dispatch::whileAlive(m_owner, std::move(block)));
}

void BridgePage::evaluate(const QString& script, HistoryWebHost::ScriptCompletion completion) const
{
    // Without a web view the script is dropped and its completion is not called, so callers must
    // not depend on a reply.
    if (m_webView)
        m_webView->evaluateJavaScript(script, std::move(completion));
}

void BridgePage::evaluateReporting(const QString& script, const QString& sentLine, const QString& failurePrefix) const
{
    // The owner is tested before `this` is used, because this object goes away with its owner
    // while a script may still be running.
    evaluate(script, [owner = QPointer(m_owner), this, sentLine, failurePrefix](Result<QVariant> result) {
        if (!owner)
            return;
        if (!result.ok())
            print(failurePrefix + result.error().localizedDescription());
        else if (!sentLine.isEmpty())
            print(sentLine);
    });
}

void BridgePage::showAlert(const QString& title, const QString& message) const
{
    later(0ms, [this, title, message] { m_panels->showAlert(title, message, HistoryPanels::AlertStyle::Informational); });
}

QString BridgePage::compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString BridgePage::guardedCall(const QString& function, const QString& arguments)
{
    // Both values are substituted in one pass, so a "%1" inside the arguments stays as it is. For
    // function f and arguments null the guarded statement is window.f(null).
    return QStringLiteral("if (typeof window.%1 === 'function') { window.%1(%2); }").arg(function, arguments);
}
