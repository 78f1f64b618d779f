/*
 * Gives the defaults a workspace may override: no active window id, and a detached start of the
 * settings command found for XDG_CURRENT_DESKTOP.
 */
#include "Workspace.h"

#include "platform/accessibility/AccessibilitySettingsCommand.h"

#include <QProcess>

std::optional<quint32> Workspace::activeWindowId()
{
    return std::nullopt;
}

bool Workspace::openAccessibilitySettings()
{
    const std::optional<QStringList> command =
        AccessibilitySettingsCommand::forDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    return command && QProcess::startDetached(command->first(), command->mid(1));
}
