#pragma once

#include "history/BridgePage.h"
#include "history/HistoryPages.h"
#include "history/HistoryRecords.h"
#include "services/LongAudioService.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// What the history page's detail view is sent: the detail page opened for a recording, its
// refresh, the transcript view and the detail of a local session.
//
// Main thread only; a part of the bridge, whose page, recordings, service and pages it holds by
// reference. Service replies and delayed steps do nothing once the bridge is gone.
class DetailPageDelivery {
public:
    static constexpr std::chrono::milliseconds kDetailDelay{800};

    DetailPageDelivery(const BridgePage& page, const HistoryRecords& records, const LongAudioService& service,
                       const HistoryPages& pages);
    Q_DISABLE_COPY_MOVE(DetailPageDelivery)

    // Loads the detail page and, after its delay, sends it the recording's row (a server
    // record's fetched detail when it has arrived by then), or null when there is no recording.
    void open(const QString& sessionId);
    // The detail page is left: whatever is still on its way to it is dropped.
    void leave();
    // Sends window.onDetailRefreshed the recording's row, a server record's fetched again
    // (the cached row when the fetch fails).
    void refresh(const std::optional<QString>& sessionId);
    // The recording's row to the page's showDetailView.
    void showTranscript(const QString& sessionId);
    // One local session's row to window.showDetailView.
    void showDetail(const LongRecordingSession& session);

private:
    struct Delivery;

    void sendDetailData(const WebSessionData& row);
    void sendRefreshedDetailData(const WebSessionData& row);

    const BridgePage& m_page;
    const HistoryRecords& m_records;
    const LongAudioService& m_service;
    const HistoryPages& m_pages;
    // Which detail page is shown, none once back on the list: what is meant for another is dropped.
    std::shared_ptr<Delivery> m_delivery;
};
