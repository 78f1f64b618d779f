#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where each desktop keeps its accessibility settings: a fixed program with fixed arguments.
namespace AccessibilitySettingsCommand {

// By XDG_CURRENT_DESKTOP (a colon-separated list, the first known name wins): the program and its
// arguments; nothing for a desktop without a known settings page.
std::optional<QStringList> forDesktop(const QString& currentDesktop);

} // namespace AccessibilitySettingsCommand
