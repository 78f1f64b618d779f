#pragma once

#include <QString>

// Lines that go to standard output only, never to the log file.
namespace Console {

void printLine(const QString& line);

} // namespace Console
