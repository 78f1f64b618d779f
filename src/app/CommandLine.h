#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The options the program answers itself, before any window, service or running copy is asked:
// --help (-h) and --version (-v). Every other argument is left to Qt and the program. Pure.
namespace CommandLine {

// The text to print and exit with for these arguments (the program's own name first), or none
// when the program is to start.
std::optional<QString> immediateOutput(const QStringList& arguments, const QString& version);

} // namespace CommandLine
