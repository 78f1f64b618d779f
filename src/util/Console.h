#pragma once

#include <QString>

// Lines that go to standard output only, never to the log file; each one line, as the log
// writes it (LogText::oneLine).
namespace Console {

void printLine(const QString& line);

} // namespace Console
