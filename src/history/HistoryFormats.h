#pragma once

#include <QString>

#include <memory>
#include <optional>

// The display texts of the history page's times and durations. Main thread only (one set of
// date formatters, made once).
class HistoryFormats {
public:
    // Times are shown in the local time zone, or in the one named (an IANA id such as
    // "Asia/Shanghai").
    explicit HistoryFormats(const std::optional<QString>& timeZoneId = std::nullopt);
    ~HistoryFormats();
    HistoryFormats(const HistoryFormats&) = delete;
    HistoryFormats& operator=(const HistoryFormats&) = delete;

    // Medium date and short time of the "zh_CN" locale: "2025年1月2日 11:04".
    QString formatTimestamp(double secondsSince1970) const;
    // A server time in one of "yyyy-MM-dd'T'HH:mm:ss.SSSZ", "yyyy-MM-dd'T'HH:mm:ssZ",
    // "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd HH:mm:ss" (tried in that order, read as GMT unless
    // the text names a zone, the whole text matched) through formatTimestamp; an empty text gives
    // "未知时间", any other text comes back unchanged.
    QString formatServerDate(const QString& text) const;
    // Whole seconds (cut toward zero) as minutes and seconds, "%d:%02d": 125.9 gives "2:05", an
    // hour "60:00". A value that is not finite or does not fit 64 bits gives "0:00".
    static QString formatDuration(double seconds);

private:
    struct Formatters;
    std::unique_ptr<Formatters> m_formatters;
};
