#pragma once

#include "history/HistoryFormats.h"
#include "history/LongRecordingSession.h"
#include "history/WebSessionData.h"
#include "services/LongAudioDetail.h"
#include "services/LongAudioItem.h"

#include <optional>

// The page rows of local sessions, of the server's history records and of its detail records.
// Main thread only (the date formatters).
class WebSessionRows {
public:
    // Which handler a server detail record is shown for: its status differs.
    enum class DetailPurpose { Navigation = 1, Refresh };

    explicit WebSessionRows(const std::optional<QString>& timeZoneId = std::nullopt);

    // Chinese status text and colour by status, the upload fields, no server fields.
    WebSessionData convertToWebSessionData(const LongRecordingSession& session) const;
    // The server's status text ("已完成" when absent), always in "#34C759".
    WebSessionData convertServerItemToWebSessionData(const LongAudioItem& item) const;
    // The status as the server gave it ("completed" when absent) after a navigation, "已完成"
    // after a refresh; always in "#10B981"; the audio address included when it is https.
    WebSessionData detailRecord(const LongAudioDetail& detail, DetailPurpose purpose) const;

private:
    // The members a history item and a detail record share; no status, no audio address.
    template <typename Record>
    WebSessionData serverRow(const Record& record, const QString& statusColor) const;

    HistoryFormats m_formats;
};
