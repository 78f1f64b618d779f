#pragma once

#include <QDateTime>
#include <QString>

// The day of a moment as "yyyy-MM-dd" in the current locale and local time, as the share text
// and the journey sheet date their milestones.
QString achievementDayText(const QDateTime& moment);
