#pragma once

#include "history/BridgePage.h"
#include "history/HistoryRecords.h"
#include "history/ServerHistoryLoader.h"

#include <chrono>
#include <functional>

// The list data pushed into the history page through its window.updateHistoryData: the local
// upload queues and the server records loaded so far. The page may not have defined the function
// yet: sendDataToWeb tests for it (five tests 0.5 s apart at most, then one request that only
// resets the count); sendCombinedDataToWeb injects a minimal one when it is missing.
//
// Main thread only; a part of the bridge, whose page, recordings and server pages it holds by
// reference. Script completions do nothing once the bridge is gone.
class HistoryDataPush {
public:
    static constexpr int kMaxRetries = 5;
    static constexpr std::chrono::milliseconds kRetryDelay{500};

    // ready runs when sendDataToWeb found the function defined, after its push.
    HistoryDataPush(const BridgePage& page, const HistoryRecords& records, const ServerHistoryLoader& server,
                    std::function<void()> ready);
    Q_DISABLE_COPY_MOVE(HistoryDataPush)

    void sendDataToWeb();
    void sendCombinedDataToWeb();
    int retryCount() const { return m_retryCount; }

private:
    void updateHistoryData(HistoryWebHost* webView, LongRecordingManager* manager);

    const BridgePage& m_page;
    const HistoryRecords& m_records;
    const ServerHistoryLoader& m_server;
    std::function<void()> m_ready;
    int m_retryCount = 0;
};
