#pragma once

#include <functional>

// Where a level's share text goes. The desktop has no system share sheet: the text is copied to
// the clipboard or written into a new mail, whichever the user picks. Main thread.
class AchievementSharePicker {
public:
    AchievementSharePicker() = delete;

    // With a focused window, showPicker offers the choices (the clipboard, or the mail); without
    // one the mail opens at once.
    static void presentSharePicker(const std::function<void()>& showPicker, const std::function<void()>& mail);
};
