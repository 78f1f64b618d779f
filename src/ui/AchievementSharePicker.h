#pragma once

#include <QString>

#include <functional>

// Where a level's share text goes. The desktop has no system share sheet: the text is copied to
// the clipboard or written into a new mail, whichever the user picks. Main thread.
class AchievementSharePicker {
public:
    AchievementSharePicker() = delete;

    // With a focused window, showPicker offers the choices (the clipboard, or composeMail);
    // without one the mail opens at once.
    static void presentSharePicker(const QString& text, const std::function<void()>& showPicker);

    // Asks the desktop's mail program for a new message with the text as its body
    // (MailUrl::withBody); whether one opened is not reported.
    static void composeMail(const QString& text);
};
