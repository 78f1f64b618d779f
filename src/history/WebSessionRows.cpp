/*
 * Turns local sessions and server records into rows of one display shape, with times and durations
 * already formatted as text. A local session is converted in one step. Both kinds of server record
 * go through a shared template that leaves the status empty, and its caller then fills that in.
 */
#include "WebSessionRows.h"

#include <QUrl>

#include <cmath>

namespace {

using Status = LongRecordingSession::RecordingStatus;

struct StatusDisplay {
    Status status;
    const char* text;
    const char* color;
};

// Searched by status rather than indexed, so the order of entries is free; a status without an
// entry leaves the row's text and colour empty.
constexpr StatusDisplay kStatusDisplays[] = {
    {Status::Recording, "录制中", "#FF3B30"},  {Status::LocalSaved, "待上传", "#FF9500"},
    {Status::Uploading, "上传中", "#007AFF"},  {Status::Uploaded, "已上传", "#34C759"},
    {Status::UploadFailed, "上传失败", "#FF3B30"}, {Status::Processing, "处理中", "#FF9500"},
    {Status::Completed, "已完成", "#34C759"},  {Status::Failed, "失败", "#FF3B30"},
};

// The progress in whole percent (cut toward zero); none when it is absent or not a number a
// percentage can be made of.
std::optional<qint64> percent(const std::optional<double>& progress)
{
    if (!progress)
        return std::nullopt;
    const double value = *progress * 100;
    // Casting a NaN, an infinity or a value beyond 64 bits to an integer is undefined, so these
    // give no percentage; the limit lies just under 2^63, about 9.22e18.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return std::nullopt;
    // Cutting means 0.999 shows as 99, and 100 appears only once the progress reaches 1.0.
    return static_cast<qint64>(value);
}

// Played by the page: over TLS only, so that nobody on the way hears the recording or swaps it.
bool isSecureWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

WebSessionRows::WebSessionRows(const std::optional<QString>& timeZoneId) : m_formats(timeZoneId) {}

WebSessionData WebSessionRows::convertToWebSessionData(const LongRecordingSession& session) const
{
    WebSessionData row{
        .id = session.id,
        .timestamp = m_formats.formatTimestamp(session.timestamp + LongRecordingSession::kReferenceDateSince1970),
        .duration = HistoryFormats::formatDuration(session.duration),
        .recognizedText = session.recognizedText,
        .wordCount = session.wordsCount,
        .isLocal = true,
        .serverId = session.serverId,
        .uploadAttempts = session.uploadAttempts,
        .lastError = session.lastError,
        .uploadProgress = percent(session.uploadProgress),
    };
    for (const StatusDisplay& display : kStatusDisplays) {
        if (display.status == session.status) {
            row.status = QString::fromUtf8(display.text);
            row.statusColor = QLatin1String(display.color);
        }
    }
    return row;
}

template <typename Record>
WebSessionData WebSessionRows::serverRow(const Record& record, const QString& statusColor) const
{
    // The record's id fills both id and serverId. Designated initialisers must follow the order in
    // which WebSessionData declares its fields.
    return WebSessionData{
        .id = record.id,
        .timestamp = m_formats.formatServerDate(record.createdAt),
        .duration = HistoryFormats::formatDuration(record.audioDuration),
        .recognizedText = record.text,
        .statusColor = statusColor,
        .wordCount = record.wordsCount,
        .isLocal = false,
        .serverId = record.id,
        .summary = record.summary,
        .keypoints = record.keypoints,
        .topic = record.topic,
        .mindMapUrl = record.mindMapUrl,
    };
}

WebSessionData WebSessionRows::convertServerItemToWebSessionData(const LongAudioItem& item) const
{
    WebSessionData row = serverRow(item, QStringLiteral("#34C759"));
    row.status = item.status.value_or(QStringLiteral("已完成"));
    return row;
}

WebSessionData WebSessionRows::detailRecord(const LongAudioDetail& detail, DetailPurpose purpose) const
{
    WebSessionData row = serverRow(detail, QStringLiteral("#10B981"));
    // The fallback covers only an absent status; an empty text from the server is kept.
    row.status = purpose == DetailPurpose::Refresh ? QStringLiteral("已完成") : detail.status.value_or(QStringLiteral("completed"));
    // An address that fails the check is dropped and the rest of the row stays.
    if (detail.audioUrl && isSecureWebAddress(*detail.audioUrl))
        row.audioUrl = detail.audioUrl;
    return row;
}
