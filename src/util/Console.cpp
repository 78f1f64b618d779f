/*
 * Writes the escaped line and its line feed together, then flushes so that a pipe gets it at once.
 */
#include "Console.h"

#include "util/LogText.h"

#include <cstdio>

namespace Console {

void printLine(const QString& line)
{
    const QByteArray bytes = LogText::oneLine(line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace Console
