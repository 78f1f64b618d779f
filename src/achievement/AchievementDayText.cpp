/*
 * Formats the calendar date a moment falls on in local time.
 */
#include "AchievementDayText.h"

#include <QLocale>

QString achievementDayText(const QDateTime& moment)
{
    return QLocale().toString(moment.toLocalTime().date(), QStringLiteral("yyyy-MM-dd"));
}
