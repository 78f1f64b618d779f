// Logs a burst of lines and returns from main at once: every line must still reach the file.
#include "util/Logger.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100;
    for (int i = 0; i < lines; ++i)
        VLOG_INFO(QStringLiteral("line %1").arg(i));
    return 0;
}
