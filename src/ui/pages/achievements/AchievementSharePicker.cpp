/*
 * Chooses between picker and mail; an empty showPicker also leads to the mail, so mail must be
 * callable.
 */
#include "AchievementSharePicker.h"

#include <QGuiApplication>

void AchievementSharePicker::presentSharePicker(const std::function<void()>& showPicker, const std::function<void()>& mail)
{
    if (QGuiApplication::focusWindow() && showPicker)
        showPicker();
    else
        mail();
}
