#pragma once

#include "achievement/AchievementLevel.h"

#include <QDateTime>
#include <QString>

// The short text that shares a reached level (AchievementSharePicker hands it to the user's
// choice of the clipboard or a new mail). Main thread.
class AchievementShareService {
public:
    AchievementShareService() = delete;

    // The text for the level, the total and the day of `date` (local time), ending with the
    // product web site's address (AppConfig).
    static QString shareText(AchievementLevel level, quint64 totalWords, const QDateTime& date);
};
