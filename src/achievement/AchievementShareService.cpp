/*
 * Builds the multi-line share message: the word total becomes a page count and a count of typing
 * minutes saved, and these are joined with the level's title and milestone text, the day and the
 * web site address.
 */
#include "AchievementShareService.h"

#include "achievement/AchievementDayText.h"
#include "achievement/CommaGroupedCount.h"
#include "util/AppConfig.h"
#include "util/ProductName.h"

#include <cmath>

namespace {

constexpr double kWordsPerPage = 700;
constexpr double kTypedWordsPerMinute = 220;

// A started unit counts as a whole one, and a total of zero still gives 1.
quint64 atLeastOneRoundedUp(double value)
{
    return std::max<quint64>(1, static_cast<quint64>(std::ceil(value)));
}

} // namespace

QString AchievementShareService::shareText(AchievementLevel level, quint64 totalWords, const QDateTime& date)
{
    // For example, 1,401 words are 2.001 pages, shown as 3, and 6.37 minutes, shown as 7.
    const quint64 pages = atLeastOneRoundedUp(double(totalWords) / kWordsPerPage);
    const quint64 minutes = atLeastOneRoundedUp(double(totalWords) / kTypedWordsPerMinute);
    return QStringLiteral("我在 ") + ProductDisplayName + QStringLiteral(" 达成了「") + AchievementLevels::title(level)
        + QStringLiteral("」\n累计把 ") + commaGroupedCount(totalWords) + QStringLiteral(" 字从语言变成了文字\n\n")
        + AchievementLevels::milestoneText(level) + QStringLiteral("\n约等于 ") + QString::number(pages)
        + QStringLiteral(" 页 A4 文稿，预计少打字约 ") + QString::number(minutes) + QStringLiteral(" 分钟。\n达成日期：")
        + achievementDayText(date) + QStringLiteral("\n\n")
        + AppConfig::current().webSiteUrl.toString();
}
