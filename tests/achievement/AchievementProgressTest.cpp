/*
 * Checks the fixed rules of the achievement levels with tables of totals: which levels a word
 * count reaches, how far the next one is, and how a count is written with commas. Nothing is
 * stored here; makeProgress gets the unlock records as an argument and is called without a service
 * object. The tables take totals from both sides of a threshold, such as 299 and 300. The last
 * test changes the default locale of the whole process and puts it back at its end.
 */
#include "achievement/AchievementPrinters.h"
#include "achievement/AchievementService.h"
#include "achievement/CommaGroupedCount.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr quint64 kMaxTotal = std::numeric_limits<quint64>::max();

// All records share one moment, so the moment cannot decide the order in which a test finds them.
AchievementUnlockRecord record(AchievementLevel level, quint64 total = 0)
{
    return {.level = level, .unlockedAt = UnlockMoment::fromSecondsSinceReferenceDate(1), .totalWords = total};
}

} // namespace

TEST(AchievementLevels, ThresholdsTitlesAndNames)
{
    const std::pair<quint64, std::optional<AchievementLevel>> highest[] = {
        {0, std::nullopt},
        {299, std::nullopt},
        {300, AchievementLevel::FirstVoice},
        {999, AchievementLevel::FirstVoice},
        {1000, AchievementLevel::Sentence},
        {999999, AchievementLevel::Book},
        {1000000, AchievementLevel::Echo},
        {kMaxTotal, AchievementLevel::Echo},
    };
    for (const auto& [total, level] : highest) {
        const QList<AchievementLevel> reached = AchievementLevels::levelsReached(total);
        // last() needs a list that is not empty, so a total below 300 is turned into no level
        // first.
        EXPECT_EQ(reached.isEmpty() ? std::nullopt : std::optional(reached.last()), level) << total;
        // Being equal to as many levels from the start of allCases means no gap and no wrong
        // order: 1000 has to give exactly FirstVoice and Sentence.
        EXPECT_EQ(reached, AchievementLevels::allCases().mid(0, reached.size())) << "ascending from the first: " << total;
    }
    EXPECT_EQ(AchievementLevels::levelsReached(1000000).size(), 8);
    EXPECT_EQ(AchievementLevels::achievedTitle(AchievementLevel::Echo), QStringLiteral("已达成「回响」"));
    EXPECT_EQ(AchievementLevels::achievedTitle(AchievementLevel::Page), QStringLiteral("已达成「成页」"));
    EXPECT_LT(AchievementLevel::Chapter, AchievementLevel::Volume);

    // The unlock records are stored under these names, so a changed name would make existing
    // records unreadable.
    const QStringList names = {"firstVoice", "sentence", "page", "chapter", "volume", "scroll", "book", "echo"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(AchievementLevels::rawValue(AchievementLevels::allCases()[i]), names[i]);
        EXPECT_EQ(AchievementLevels::fromRawValue(names[i]), AchievementLevels::allCases()[i]);
    }
    for (const QString& other : {QString(), QStringLiteral("FirstVoice"), QStringLiteral("echo "), QStringLiteral("first")})
        EXPECT_EQ(AchievementLevels::fromRawValue(other), std::nullopt) << other.toStdString();
}

TEST(AchievementProgressOfATotal, FollowsTheTotalAlone)
{
    struct Case {
        quint64 total;
        std::optional<AchievementLevel> current;
        std::optional<AchievementLevel> next;
        quint64 remaining;
        double ratio;
    };
    using L = AchievementLevel;
    // The ratio covers only the stretch between the current threshold and the next one. For 650 it
    // is 650 - 300 = 350 of 1000 - 300 = 700, so 0.5; below the first level the stretch starts at
    // 0.
    const Case cases[] = {
        {0, std::nullopt, L::FirstVoice, 300, 0},
        {150, std::nullopt, L::FirstVoice, 150, 0.5},
        {299, std::nullopt, L::FirstVoice, 1, 299.0 / 300},
        {300, L::FirstVoice, L::Sentence, 700, 0},
        {650, L::FirstVoice, L::Sentence, 350, 0.5},
        {12000, L::Chapter, L::Volume, 18000, 0.1},
        {999999, L::Book, L::Echo, 1, 699999.0 / 700000},
        {1000000, L::Echo, std::nullopt, 0, 1},
        {kMaxTotal, L::Echo, std::nullopt, 0, 1},
    };
    for (const Case& c : cases) {
        const AchievementProgress progress = AchievementService::makeProgress(c.total, {});
        SCOPED_TRACE(c.total);
        EXPECT_EQ(progress.totalWords, c.total);
        EXPECT_EQ(progress.currentLevel, c.current);
        EXPECT_EQ(progress.nextLevel, c.next);
        EXPECT_EQ(progress.remainingWords, c.remaining);
        EXPECT_DOUBLE_EQ(progress.progressRatio, c.ratio);
        // The levels a total reaches are not added here: without records the list stays empty even
        // at 1000000.
        EXPECT_TRUE(progress.unlockedLevels.isEmpty());
    }
    // One word short must not look finished, so the ratio may not round up to 1.
    EXPECT_LT(AchievementService::makeProgress(999999, {}).progressRatio, 1.0);
}

TEST(AchievementProgressOfATotal, KeepsHigherRecordsSorted)
{
    const QList<AchievementUnlockRecord> stored = {record(AchievementLevel::Echo, 2000000), record(AchievementLevel::FirstVoice),
                                                   record(AchievementLevel::Page)};
    // A total of 500 reaches FirstVoice alone; the Echo record changes the unlocked levels but not
    // the current one.
    const AchievementProgress progress = AchievementService::makeProgress(500, stored);
    EXPECT_EQ(progress.currentLevel, AchievementLevel::FirstVoice);
    ASSERT_EQ(progress.unlockedLevels.size(), 3);
    EXPECT_EQ(progress.unlockedLevels[0], stored[1]);
    EXPECT_EQ(progress.unlockedLevels[1], stored[2]);
    EXPECT_EQ(progress.unlockedLevels[2], stored[0]);
}

TEST(CommaGroupedCount, GroupsByThreesWithCommasInEveryLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept to be restored below.
    const QLocale previous;
    const std::pair<quint64, QString> sizes[] = {
        {0, QStringLiteral("0")},
        {999, QStringLiteral("999")},
        {1000, QStringLiteral("1,000")},
        {12345, QStringLiteral("12,345")},
        {1000000, QStringLiteral("1,000,000")},
        {1234567, QStringLiteral("1,234,567")},
        {18446744073709551615u, QStringLiteral("18,446,744,073,709,551,615")},
    };
    // Spanish, Polish and Portuguese group four digits only when a fifth follows.
    for (const char* name : {"zh_CN", "en_US", "de_DE", "fr_FR", "es_ES", "pl_PL", "pt_PT", "de_CH"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const auto& [count, text] : sizes)
            EXPECT_EQ(commaGroupedCount(count), text) << name;
    }
    // Every locale that writes ASCII digits.
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.zeroDigit() != QStringLiteral("0"))
            continue;
        QLocale::setDefault(locale);
        EXPECT_EQ(commaGroupedCount(1000000), QStringLiteral("1,000,000")) << locale.name().toStdString();
    }
    // A locale's own digits stay.
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    // The digits follow the locale, but the separator is still the ASCII comma.
    EXPECT_EQ(commaGroupedCount(1234567), QStringLiteral("١,٢٣٤,٥٦٧"));
    QLocale::setDefault(previous);
}
