#pragma once

#include "history/LongRecordingFixture.h"
#include "history/WebHistoryBridge.h"
#include "support/FakeHistoryWebHost.h"

#include <QJsonArray>
#include <QJsonDocument>

// The native panels the bridge opened, in order.
class FakeHistoryPanels final : public HistoryPanels {
public:
    struct Alert {
        QString title;
        QString message;
        AlertStyle style;
    };

    void showAlert(const QString& title, const QString& message, AlertStyle style) override
    {
        alerts.append({title, message, style});
    }
    void copyToClipboard(const QString& text) override { clipboard.append(text); }
    void chooseTextFile(const QString& proposedName, std::function<void(std::optional<QString>)> chosen) override
    {
        proposedNames.append(proposedName);
        chosen(savePath);
    }
    void showShareMenu(std::function<void(ShareChoice)> chosen) override
    {
        ++shareMenus;
        if (shareChoice)
            chosen(*shareChoice);
    }

    QList<Alert> alerts;
    QStringList clipboard;
    QStringList proposedNames;
    std::optional<QString> savePath; // the save dialog's answer
    int shareMenus = 0;
    std::optional<ShareChoice> shareChoice; // the share menu's answer
};

// A bridge on a fake web view, fake panels, the fixture's manager and fake server, and the
// fixture's manual scheduler. The bridge is made on first use.
class BridgeFixture : public LongRecordingFixture {
protected:
    void TearDown() override
    {
        m_bridge.reset();
        LongRecordingFixture::TearDown();
    }

    WebHistoryBridge& bridge()
    {
        if (!m_bridge) {
            m_bridge = std::make_unique<WebHistoryBridge>(WebHistoryBridge::Options{
                .manager = &manager(),
                .service = LongAudioService({.timeout = TestEnvironment::Patience}),
                .scheduleOnMain = scheduler(),
                .panels = &m_panels,
                .isLoggedIn = [this] { return m_loggedIn; },
                .pages = HistoryPages([this] { return m_resources; }),
                .clock = [this] { return m_now; },
                .openUrl = [this](const QUrl& url) {
                    m_opened.append(url);
                    return m_mailOpens;
                },
                .print = [this](const QString& line) { m_printed.append(line); },
                .timeZoneId = u"Asia/Shanghai"_s,
                .maximumUploadBytes = m_uploadCap,
            });
            m_bridge->setWebView(&m_view);
        }
        return *m_bridge;
    }

    // A page message, as the web view delivers it.
    void post(const QString& name, const QJsonValue& body = QJsonValue::Null) { bridge().handleMessage(name, JsonNode(body)); }

    // Runs the scheduled blocks and the web view's answers until neither has more; returns the
    // delays of the blocks that ran.
    std::vector<std::chrono::milliseconds> settle()
    {
        std::vector<std::chrono::milliseconds> delays;
        while (true) {
            const int answered = m_view.answerPending();
            const std::vector<std::chrono::milliseconds> ran = runScheduled();
            delays.insert(delays.end(), ran.begin(), ran.end());
            if (answered == 0 && ran.empty())
                return delays;
        }
    }

    bool bridgePrinted(const QString& line) const { return m_printed.contains(u"[WebBridge] "_s + line); }

    // One page of server history: the items, as the server writes them.
    static QByteArray historyPage(const QJsonArray& items, bool hasMore)
    {
        return QJsonDocument(QJsonObject{{u"code"_s, 0},
                                         {u"data"_s, QJsonObject{{u"list"_s, items}, {u"has_more"_s, hasMore}, {u"page_count"_s, 3}}}})
            .toJson(QJsonDocument::Compact);
    }
    static QJsonObject serverItem(const QString& id, const QString& text = u"服务器文本"_s, const QString& createdAt = u"2025-01-02 03:04:05"_s)
    {
        return QJsonObject{{u"id"_s, id}, {u"text"_s, text}, {u"words_count"_s, 5},
                           {u"created_at"_s, createdAt}, {u"audio_duration"_s, 125.9}};
    }
    void serveHistory(int page, const QJsonArray& items, bool hasMore = false)
    {
        server().setReply("GET", u"qasr/long_history/%1/20"_s.arg(page), FakeApiServer::json(historyPage(items, hasMore)));
    }
    // Loads the first server page into the bridge's cache.
    void cacheServerItems(const QJsonArray& items)
    {
        serveHistory(1, items);
        bool done = false;
        bridge().loadServerHistory(1, [&done] { done = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&done] { return done; }));
    }

    FakeHistoryWebHost m_view;
    FakeHistoryPanels m_panels;
    bool m_loggedIn = false;
    QStringList m_resources{u"web/recording_history.html"_s, u"web/recording_detail.html"_s};
    QList<QUrl> m_opened;
    bool m_mailOpens = true; // what the opener answers
    qint64 m_uploadCap = AudioFileLimit::kMaximumBytes;
    std::unique_ptr<WebHistoryBridge> m_bridge;
};
