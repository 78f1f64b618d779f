/*
 * Routes a share text to the caller's picker or to a mail draft.
 */
#include "AchievementSharePicker.h"

#include "util/MailUrl.h"

#include <QDesktopServices>
#include <QGuiApplication>

void AchievementSharePicker::presentSharePicker(const QString& text, const std::function<void()>& showPicker)
{
    // An empty showPicker takes the mail path too, since calling it would throw.
    if (QGuiApplication::focusWindow() && showPicker)
        showPicker();
    else
        composeMail(text);
}

void AchievementSharePicker::composeMail(const QString& text)
{
    QDesktopServices::openUrl(MailUrl::withBody(text));
}
