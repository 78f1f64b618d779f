#pragma once

#include "history/BridgePage.h"
#include "history/HistoryRecords.h"
#include "services/LongAudioService.h"
#include "util/LatestRequest.h"

#include <functional>

// The server's history as the history page lists it: pages of kPageSize records loaded into the
// recordings' cache (page 1 replaces it, later pages extend it), and whether more are left.
//
// Main thread only; a part of the bridge, whose page, recordings and service it holds by
// reference. A reply does nothing once the bridge is gone, nor when the login it was asked for
// has gone (LoginScope).
class ServerHistoryLoader {
public:
    static constexpr qint64 kPageSize = 20;

    ServerHistoryLoader(const BridgePage& page, HistoryRecords& records, const LongAudioService& service);
    Q_DISABLE_COPY_MOVE(ServerHistoryLoader)

    // Loads that page, then runs the completion (after a failure too); dropped, completion
    // included, while a load runs.
    void load(qint64 page, std::function<void()> completion);
    // The user signed out: the cache goes and paging starts again.
    void drop();
    // Another login: a load still running was asked for the one before and no longer holds the
    // next one back.
    void forgetRunningLoad() { m_isLoading = false; }

    qint64 currentPage() const { return m_currentPage; }
    bool hasMorePages() const { return m_hasMorePages; }
    bool isLoading() const { return m_isLoading; }

private:
    const BridgePage& m_page;
    HistoryRecords& m_records;
    const LongAudioService& m_service;
    qint64 m_currentPage = 1;
    bool m_hasMorePages = true;
    bool m_isLoading = false;
    LatestRequest m_loads;
};
