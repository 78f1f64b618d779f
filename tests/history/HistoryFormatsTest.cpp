// The page's display texts and the literals its scripts carry.

#include "history/HistoryFormats.h"
#include "history/ScriptLiteral.h"
#include "history/WebSessionRows.h"
#include "support/ApiTestFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 2025-01-02 03:04:05 UTC.
constexpr double kSecondsSince1970 = 1735787045.0;

} // namespace

TEST(HistoryFormats, TimestampsAreMediumDateAndShortTimeOfZhCnInTheirZone)
{
    // 03:04 UTC is 11:04 at +8 hours and 22:04 of the previous day at -5, so the date has to shift
    // with the zone, not only the time.
    EXPECT_EQ(HistoryFormats(u"Asia/Shanghai"_s).formatTimestamp(kSecondsSince1970), u"2025年1月2日 11:04"_s);
    EXPECT_EQ(HistoryFormats(u"UTC"_s).formatTimestamp(kSecondsSince1970), u"2025年1月2日 03:04"_s);
    EXPECT_EQ(HistoryFormats(u"America/New_York"_s).formatTimestamp(kSecondsSince1970), u"2025年1月1日 22:04"_s);
}

TEST(HistoryFormats, ServerDatesReadByTheFirstMatchingPatternElseUnchanged)
{
    const HistoryFormats formats(u"Asia/Shanghai"_s);
    struct Case {
        QString text;
        QString shown;
    };
    // An offset in the text is applied before the shift to Shanghai: 03:04 at +0800 is 19:04 UTC
    // the day before and shows as 03:04, while 03:04 at -0100 is 04:04 UTC and shows as 12:04.
    // Texts that match no pattern, month 13 among them, come back as they are; an empty one gets a
    // placeholder.
    const Case cases[] = {
        {u"2025-01-02T03:04:05.123Z"_s, u"2025年1月2日 11:04"_s},
        {u"2025-01-02T03:04:05.123+0800"_s, u"2025年1月2日 03:04"_s},
        {u"2025-01-02T03:04:05Z"_s, u"2025年1月2日 11:04"_s},
        {u"2025-01-02T03:04:05-0100"_s, u"2025年1月2日 12:04"_s},
        {u"2025-01-02T03:04:05"_s, u"2025年1月2日 11:04"_s}, // no zone: GMT
        {u"2025-01-02 03:04:05"_s, u"2025年1月2日 11:04"_s},
        {u"2025/01/02 03:04:05"_s, u"2025/01/02 03:04:05"_s},
        {u"2025-01-02 03:04:05.5"_s, u"2025-01-02 03:04:05.5"_s}, // the whole text must match
        {u"2025-13-02 03:04:05"_s, u"2025-13-02 03:04:05"_s},
        {u"昨天"_s, u"昨天"_s},
        {QString(), u"未知时间"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formats.formatServerDate(c.text), c.shown) << c.text.toStdString();
}

TEST(HistoryFormats, DurationsAreWholeMinutesAndSeconds)
{
    struct Case {
        double seconds;
        const char* shown;
    };
    // Fractions are cut, not rounded, and minutes never roll into hours: 36061 is 601 * 60 + 1.
    // NaN, the infinities and 1e19, which exceeds a signed 64-bit integer, give 0:00, while 9.2e18
    // still fits and leaves 20 seconds over.
    const Case cases[] = {
        {0, "0:00"},         {59.999, "0:59"},   {125.9, "2:05"},
        {3600, "60:00"},     {36061, "601:01"},  {qQNaN(), "0:00"},
        {qInf(), "0:00"},    {-qInf(), "0:00"},  {1e19, "0:00"},
        {9.2e18, "153333333333333333:20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistoryFormats::formatDuration(c.seconds), QString::fromLatin1(c.shown)) << c.seconds;
}

TEST(ScriptLiteral, EscapesWhatWouldEndOrBreakTheLiteral)
{
    struct Case {
        QString text;
        QString literal;
    };
    // The backslash must be escaped before or together with the rest; otherwise the backslashes
    // added for quotes and newlines would be doubled. The last case mixes both: a backslash and a
    // quote become two escaped pairs. U+2028 and U+2029 are line terminators in JavaScript and
    // could end a literal in older engines.
    const Case cases[] = {
        {QString(), u"''"_s},
        {u"录音 plain"_s, u"'录音 plain'"_s},
        {u"it's"_s, u"'it\\'s'"_s},
        {u"say \"hi\""_s, u"'say \\\"hi\\\"'"_s},
        {u"C:\\dir\\"_s, u"'C:\\\\dir\\\\'"_s},
        {u"a\nb\r\nc"_s, u"'a\\nb\\r\\nc'"_s},
        {u"a\u2028b\u2029c"_s, u"'a\\u2028b\\u2029c'"_s},
        {u"tab\tstays"_s, u"'tab\tstays'"_s},
        {u"\\'"_s, u"'\\\\\\''"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptLiteral::quoted(c.text), c.literal) << c.text.toStdString();
}

TEST(HistoryFormats, ADetailsAudioAddressReachesThePageOnlyOverTls)
{
    const struct {
        std::optional<QString> given;
        bool kept;
    } cases[] = {
        {u"https://cdn.example/a.m4a"_s, true},
        {u"HTTPS://cdn.example/a.m4a?sig=1"_s, true},
        {u"http://cdn.example/a.m4a"_s, false},
        {u"https:///a.m4a"_s, false},
        {u"file:///home/u/a.m4a"_s, false},
        {u"javascript:alert(1)"_s, false},
        {u"//cdn.example/a.m4a"_s, false},
        {u""_s, false},
        {std::nullopt, false},
    };
    const WebSessionRows rows(u"UTC"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.value_or(u"(none)"_s).toStdString());
        const LongAudioDetail detail{.id = u"s1"_s, .audioUrl = c.given};
        for (const auto purpose : {WebSessionRows::DetailPurpose::Navigation, WebSessionRows::DetailPurpose::Refresh})
            EXPECT_EQ(rows.detailRecord(detail, purpose).audioUrl, c.kept ? c.given : std::nullopt);
    }
}
