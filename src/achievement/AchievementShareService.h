#pragma once

#include "achievement/AchievementLevel.h"

#include <QDateTime>
#include <QString>

#include <functional>

// Sharing a reached level as a short text. The desktop has no system share sheet: the text is
// copied to the clipboard or written into a new mail, whichever the user picks. Main thread.
class AchievementShareService {
public:
    AchievementShareService() = delete;

    // The text for the level, the total and the day of `date` (local time), ending with the
    // product web site's address (AppConfig).
    static QString shareText(AchievementLevel level, quint64 totalWords, const QDateTime& date);

    // With a focused window, showPicker offers the choices (the clipboard, or the mail); without
    // one the mail opens at once.
    static void presentSharePicker(const std::function<void()>& showPicker, const std::function<void()>& mail);
};
