#pragma once

#include "history/LongRecordingFixture.h"
#include "platform/web/WebEngineHistoryWebHost.h"
#include "support/TestEnvironment.h"
#include "support/pages/PageHarness.h"

#include <QJsonValue>
#include <QQuickItem>

#include <chrono>
#include <functional>
#include <memory>

// How long a web test waits for the web view: its render process is slow to start and to answer
// on a loaded machine.
inline constexpr std::chrono::seconds kWebViewPatience = TestEnvironment::Patience;

// The web view program as built beside the program.
inline QString webViewProgram()
{
    return TestEnvironment::binaryDir() + u"/vorlin-webview"_s;
}

inline bool waitForWebView(const std::function<bool()>& condition)
{
    return TestEnvironment::waitUntil(condition, kWebViewPatience);
}

// The three lines Qt 6.4's WebEngine module prints when QML first loads it.
inline bool isWebEngineLoadWarning(const QString& warning)
{
    static const QStringList types{u"QWebEngineCertificateError"_s, u"QWebEngineFullScreenRequest"_s,
                                   u"QWebEngineLoadingInfo"_s};
    for (const QString& type : types) {
        if (warning == type + u" is neither a QObject, nor default- and copy-constructible. You should not use it as a QML type."_s)
            return true;
    }
    return false;
}

// Takes the harness's warnings, failing on any but WebEngine's load warnings.
inline void expectOnlyWebEngineLoadWarnings(PageHarness& page)
{
    for (const QString& warning : page.takeWarnings())
        EXPECT_TRUE(isWebEngineLoadWarning(warning)) << warning.toStdString();
}

// Gives the host a page-finished handler that replaces itself when it runs, holding something
// whose release it notes: released while it still ran, it was destroyed under itself.
struct SelfReplacingPageFinished {
    bool released = false;
    bool releasedWhileRunning = false;

    void setOn(HistoryWebHost& host)
    {
        std::shared_ptr<void> held(nullptr, [this](void*) { released = true; });
        host.setPageFinishedHandler([this, &host, held = std::move(held)] {
            SelfReplacingPageFinished* self = this; // before the closure may go
            host.setPageFinishedHandler({});
            self->releasedWhileRunning = self->released;
        });
    }
};

// The web view process's view (HistoryWebEngineView.qml on Qt WebEngine, here in the test's own
// process) with its host, on top of a long-recording manager of its own.
class WebViewFixture : public LongRecordingFixture {
protected:
    struct Message {
        QString name;
        QJsonValue body;
    };

    void SetUp() override
    {
        LongRecordingFixture::SetUp();
        m_host = std::make_unique<WebEngineHistoryWebHost>(
            WebEngineHistoryWebHost::Options{.openExternally = [this](const QUrl& url) { m_external.append(url); }});
        m_host->setPageFinishedHandler([this] { ++m_pagesFinished; });
        m_page = std::make_unique<PageHarness>(QSize(800, 600));
        ASSERT_TRUE(m_page->loadUrl(QUrl(u"qrc:/webview/HistoryWebEngineView.qml"_s),
                                    {{u"host"_s, QVariant::fromValue<QObject*>(m_host.get())}}));
        expectOnlyWebEngineLoadWarnings(*m_page);
    }
    void TearDown() override
    {
        m_page.reset();
        m_host.reset();
        LongRecordingFixture::TearDown();
    }

    // Records every post to these names.
    void recordMessages(const QStringList& names)
    {
        for (const QString& name : names)
            m_host->addMessageHandler(name, [this, name](const JsonNode& body) { m_messages.append({name, body.value}); });
    }

    // Loads the page and waits until it has finished loading.
    void load(const QUrl& url)
    {
        const int finished = m_pagesFinished;
        m_host->loadPage(url);
        ASSERT_TRUE(waitForWebView([&] { return m_pagesFinished > finished; })) << url.toString().toStdString();
    }
    void loadHtml(const QString& html)
    {
        const int finished = m_pagesFinished;
        m_host->loadHtml(html);
        ASSERT_TRUE(waitForWebView([&] { return m_pagesFinished > finished; }));
    }

    // Evaluates the script in the page and waits for its completion.
    Result<QVariant> evaluate(const QString& script)
    {
        // Shared: a completion may come after a wait that gave up.
        const auto outcome = std::make_shared<std::optional<Result<QVariant>>>();
        m_host->evaluateJavaScript(script, [outcome](Result<QVariant> result) { *outcome = std::move(result); });
        EXPECT_TRUE(waitForWebView([&] { return outcome->has_value(); })) << script.toStdString();
        return outcome->value_or(Result<QVariant>(Error{.description = u"no completion"_s}));
    }
    QString evaluateText(const QString& script)
    {
        const Result<QVariant> result = evaluate(script);
        return result.ok() ? result->toString() : u"error: "_s + result.error().description;
    }

    // The address the view shows.
    QUrl shownUrl() const { return m_page->item(u"historyWebView"_s)->property("url").toUrl(); }

    std::unique_ptr<WebEngineHistoryWebHost> m_host;
    std::unique_ptr<PageHarness> m_page;
    QList<Message> m_messages;
    QList<QUrl> m_external;
    int m_pagesFinished = 0;
};
