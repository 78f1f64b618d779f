#pragma once

#include "history/BridgePage.h"
#include "history/HistoryRecords.h"
#include "history/JSMessage.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// An audio file the history page posts: checked, decoded, saved into the recordings folder and
// queued for upload as a new session, with the outcome sent to window.onUploadComplete.
//
// Main thread only; a part of the bridge, whose page and recordings it holds by reference.
class PageUploadReceiver {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct Options {
        Clock clock;
        qint64 maximumBytes = 0; // of a posted file, decoded
        std::function<void()> queued; // after a session has been queued for upload
    };

    PageUploadReceiver(const BridgePage& page, const HistoryRecords& records, Options options);
    Q_DISABLE_COPY_MOVE(PageUploadReceiver)

    void receive(const std::optional<JSMessage>& message);

private:
    void queueUploadedFile(const QString& path, const QString& fileName);
    void sendUploadResult(bool success, const std::optional<QString>& error = std::nullopt);

    const BridgePage& m_page;
    const HistoryRecords& m_records;
    Options m_options;
};
