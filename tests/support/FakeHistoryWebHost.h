#pragma once

#include "platform/web/HistoryWebHost.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>

// A web view that runs no page: it records what it is asked for and answers each evaluation
// when the test says so (answerPending), with what `answer` makes of the script. By default a
// page that defines window.updateHistoryData: "typeof window.updateHistoryData" gives
// `updateFunctionType`, everything else completes with no value.
class FakeHistoryWebHost final : public HistoryWebHost {
public:
    FakeHistoryWebHost()
    {
        answer = [this](const QString& script) -> Result<QVariant> {
            if (script == QStringLiteral("typeof window.updateHistoryData"))
                return QVariant(updateFunctionType);
            return QVariant();
        };
    }

    void evaluateJavaScript(const QString& script, ScriptCompletion completion) override
    {
        scripts.append(script);
        m_pending.append({script, std::move(completion)});
    }
    void loadPage(const QUrl& url) override { loadedPages.append(url); }
    void loadHtml(const QString& html) override { loadedHtml.append(html); }
    void addMessageHandler(const QString& name, MessageHandler handler) override
    {
        if (!handlers.contains(name))
            handlerNames.append(name);
        handlers.insert(name, std::move(handler));
    }
    void removeMessageHandler(const QString& name) override
    {
        handlers.remove(name);
        handlerNames.removeAll(name);
    }
    void setPageFinishedHandler(std::function<void()> handler) override { pageFinished = std::move(handler); }

    // Completes the evaluations asked for so far, and those their completions ask for, in order;
    // returns how many.
    int answerPending()
    {
        int answered = 0;
        while (!m_pending.isEmpty()) {
            const Pending next = m_pending.takeFirst();
            if (next.completion)
                next.completion(answer(next.script));
            ++answered;
        }
        return answered;
    }

    // A page message, as the view would deliver it.
    void post(const QString& name, const QJsonValue& body = QJsonValue::Null) { handlers.value(name)(JsonNode(body)); }

    // The scripts that start with the prefix, in order.
    QStringList scriptsStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& script : scripts) {
            if (script.startsWith(prefix))
                found.append(script);
        }
        return found;
    }
    // The objects given to window.updateHistoryData, in order.
    QList<QJsonObject> pushes() const
    {
        const QString prefix = QStringLiteral("window.updateHistoryData(");
        QList<QJsonObject> objects;
        for (const QString& script : scriptsStartingWith(prefix))
            objects.append(QJsonDocument::fromJson(script.mid(prefix.size()).chopped(1).toUtf8()).object());
        return objects;
    }

    std::function<Result<QVariant>(const QString& script)> answer;
    QString updateFunctionType = QStringLiteral("function");
    QStringList scripts;
    QList<QUrl> loadedPages;
    QStringList loadedHtml;
    QHash<QString, MessageHandler> handlers;
    QStringList handlerNames;
    std::function<void()> pageFinished;

private:
    struct Pending {
        QString script;
        ScriptCompletion completion;
    };
    QList<Pending> m_pending;
};
