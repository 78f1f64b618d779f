/*
 * Turns epoch seconds, server date texts and durations into display text. The constructor builds
 * the ICU formatters once and the const methods share them. A server text is tried against the
 * parse patterns in turn, and the first full match goes through formatTimestamp, so both kinds of
 * time come out in the same locale and zone. Durations need plain arithmetic only.
 */
#include "HistoryFormats.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <vector>

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

constexpr const char* kServerPatterns[] = {
    "yyyy-MM-dd'T'HH:mm:ss.SSSZ",
    "yyyy-MM-dd'T'HH:mm:ssZ",
    "yyyy-MM-dd'T'HH:mm:ss",
    "yyyy-MM-dd HH:mm:ss",
};

} // namespace

struct HistoryFormats::Formatters {
    std::unique_ptr<icu::DateFormat> display;
    std::vector<std::unique_ptr<icu::SimpleDateFormat>> server;
};

HistoryFormats::HistoryFormats(const std::optional<QString>& timeZoneId) : m_formatters(std::make_unique<Formatters>())
{
    m_formatters->display.reset(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale("zh_CN")));
    // adoptTimeZone takes ownership of the zone. Without an id the formatter keeps the default
    // zone.
    if (m_formatters->display && timeZoneId)
        m_formatters->display->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(*timeZoneId)));
    for (const char* pattern : kServerPatterns) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), icu::Locale::getDefault(), status);
        // A pattern ICU rejects is left out, and the remaining ones still serve.
        if (U_FAILURE(status))
            continue;
        format->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
        // Lenient parsing would roll a month 13 over into the next year instead of refusing it.
        format->setLenient(false);
        m_formatters->server.push_back(std::move(format));
    }
}

HistoryFormats::~HistoryFormats() = default;

QString HistoryFormats::formatTimestamp(double secondsSince1970) const
{
    if (!m_formatters->display)
        return {};
    icu::UnicodeString text;
    // ICU dates count milliseconds, hence the factor here and the division in formatServerDate.
    m_formatters->display->format(secondsSince1970 * 1000.0, text);
    return fromIcu(text);
}

QString HistoryFormats::formatServerDate(const QString& text) const
{
    if (text.isEmpty())
        return QStringLiteral("未知时间");
    const icu::UnicodeString input = toIcu(text);
    for (const auto& format : m_formatters->server) {
        icu::ParsePosition position(0);
        const UDate date = format->parse(input, position);
        // parse accepts a matching prefix, so the end position is checked too: "2025-01-02
        // 03:04:05 x" stops at 19 of 21 and is refused.
        if (position.getErrorIndex() < 0 && position.getIndex() == input.length())
            return formatTimestamp(date / 1000.0);
    }
    return text;
}

QString HistoryFormats::formatDuration(double seconds)
{
    // 2^63: the first double beyond the 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    // Casting a double outside the 64-bit range to an integer is undefined, so this test must come
    // before the cast.
    if (!std::isfinite(seconds) || seconds >= kLimit || seconds < -kLimit)
        return QStringLiteral("0:00");
    const qint64 whole = static_cast<qint64>(seconds);
    return QString::asprintf("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}
