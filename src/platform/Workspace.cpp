/*
 * Starts the current desktop's accessibility settings as a detached process; false when no command
 * is known or it fails to start.
 */
#include "Workspace.h"

#include "platform/AccessibilitySettingsCommand.h"

#include <QProcess>

bool Workspace::openAccessibilitySettings()
{
    const std::optional<QStringList> command =
        AccessibilitySettingsCommand::forDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    return command && QProcess::startDetached(command->first(), command->mid(1));
}
