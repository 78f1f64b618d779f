#pragma once

#include "base/Dispatch.h"
#include "history/AudioFileLimit.h"
#include "history/BridgePage.h"
#include "history/DetailPageDelivery.h"
#include "history/HistoryPages.h"
#include "history/HistoryDataPush.h"
#include "history/HistoryPanels.h"
#include "history/HistoryRecords.h"
#include "history/JSMessage.h"
#include "history/JSMessageType.h"
#include "history/LongRecordingManager.h"
#include "history/PageUploadFile.h"
#include "history/PageUploadReceiver.h"
#include "history/ServerHistoryLoader.h"
#include "history/SessionTextActions.h"
#include "history/WebSessionRows.h"
#include "platform/web/HistoryWebHost.h"
#include "services/LongAudioItem.h"
#include "services/LongAudioService.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The bridge between the recording-history web page and the application, one per history
// page: it pushes the list data into the page (the local upload queues and the server's history
// pages it has loaded), and it handles the page's 23 kinds of messages, which act on
// recordings, the server's records, the detail page and the native panels.
//
// The pushes (HistoryDataPush), the server's pages (ServerHistoryLoader), the detail view's
// deliveries (DetailPageDelivery), the posted audio files (PageUploadReceiver) and the text's
// export and sharing (SessionTextActions) are parts of their own; the bridge ties them to the
// notifications and keeps the message dispatch.
//
// Main thread only. Every delayed step and every service completion holds the bridge weakly and
// does nothing once it is gone (the local deletion after a server reply excepted: it holds the
// manager). The manager is held weakly too. Every printed line begins "[WebBridge] " and goes to
// standard output only.
class WebHistoryBridge : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct Options {
        LongRecordingManager* manager = nullptr; // held weakly
        LongAudioService service;
        MainScheduler scheduleOnMain; // every delay and every step queued on the main thread
        HistoryPanels* panels = nullptr; // not owned; outlives the bridge
        std::function<bool()> isLoggedIn;
        HistoryPages pages = HistoryPages();
        Clock clock;
        // The mail of the share menu; false when nothing took the address.
        std::function<bool(const QUrl&)> openUrl;
        std::function<void(const QString& line)> print;
        std::optional<QString> timeZoneId; // of the shown times; local when none
        qint64 maximumUploadBytes = AudioFileLimit::kMaximumBytes; // of a file the page posts, decoded
    };

    static constexpr std::chrono::milliseconds kListDelay{500};

    // Resumes the manager's pending uploads and listens for upload successes.
    explicit WebHistoryBridge(Options options, QObject* parent = nullptr);
    // Removes the 23 message handlers from the web view it holds.
    ~WebHistoryBridge() override;

    // The page's web view (the `webView` field); not owned, outlives the bridge.
    void setWebView(HistoryWebHost* webView);
    HistoryWebHost* webView() const { return m_page.webView(); }

    // Tests whether the page defines window.updateHistoryData (five tests 0.5 s apart at most,
    // then one request that only resets the count), then pushes; loads the first server page
    // when signed in and nothing is cached.
    void sendDataToWeb();
    // Pushes the list data, first injecting a minimal update function when the page lacks one.
    void sendCombinedDataToWeb();
    // Loads one page of 20 server records into the cache (page 1 replaces it, later pages
    // extend it), then runs the completion; dropped, completion included, while a load runs.
    // The records are the login's the load started under (LoginScope): a reply that comes after
    // that login has gone is dropped, completion included. When the user signs out
    // ("LoginClearedNotification") the cache goes and the page is sent the data without it; once
    // someone has signed in ("LoginSuccessNotification") the first page is loaded again, then
    // pushed.
    void loadServerHistory(qint64 page, std::function<void()> completion);
    // Reloads the first server page when signed in, then pushes.
    void handleUploadSuccess();
    // What the page's "refreshData" asks for: a push at once, and another after the first server
    // page has been reloaded when signed in.
    void refreshData();

    // One message from the page: its handler's name and its body (null when none).
    void handleMessage(const QString& name, const JsonNode& body);

    QList<LongAudioItem> serverHistoryCache() const { return m_records.serverCache(); }
    qint64 currentPage() const { return m_server.currentPage(); }
    bool hasMorePages() const { return m_server.hasMorePages(); }
    bool isLoadingHistory() const { return m_server.isLoading(); }
    int retryCount() const { return m_push.retryCount(); }

private:
    void pushAfterLoading(qint64 page);
    void dropServerRecords();
    void reloadServerRecords();

    // Page messages and session actions.
    void dispatch(JSMessageType type, const std::optional<JSMessage>& message);
    void handleDeleteSession(const std::optional<JSMessage>& message);
    // A feature that is not there yet: the alert that says so, for a recording that exists.
    void announceFeature(JSMessageType type, const QString& sessionId);

    // Navigation and AI features.
    void handleNavigateToList();
    void handleGoBack();
    void handleLoadMore();
    void handleProcessWithAI(const QString& sessionId, const std::optional<QString>& apiPath);
    void sendAIResult(bool success, const std::optional<QJsonObject>& data, const std::optional<QString>& error);

    Options m_options;
    BridgePage m_page;
    HistoryRecords m_records;
    DetailPageDelivery m_details;
    PageUploadReceiver m_upload;
    SessionTextActions m_textActions;
    ServerHistoryLoader m_server;
    HistoryDataPush m_push;
};
