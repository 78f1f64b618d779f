/*
 * Answers help and version requests with ready text, or returns none so that start-up goes on. It
 * prints nothing itself; both texts end in a newline, so the caller can write them out as they
 * are.
 */
#include "CommandLine.h"

namespace CommandLine {

namespace {

const char* const kHelp =
    "Usage: vorlin [--help | --version]\n"
    "\n"
    "Voice input for Chinese and mixed Chinese-English speech: hold the hot key, speak,\n"
    "release, and the text is typed into the focused application.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -v, --version  print the version and exit\n"
    "\n"
    "Without an option vorlin starts in the status area, or shows the main window of the\n"
    "copy already running in this desktop session.\n"
    "\n"
    "Files:\n"
    "  ~/.config/vorlin/config.json    server addresses and the cloud engine's credentials\n"
    "  ~/.config/vorlin/settings.json  the settings\n"
    "  ~/Documents/vorlin-YYYY-MM.log  the log, one file a month\n"
    "\n"
    "See vorlin(1).\n";

} // namespace

std::optional<QString> immediateOutput(const QStringList& arguments, const QString& version)
{
    // The first match wins: "vorlin -v --help" gives the version. Matching is exact, so "-hv" is
    // passed over.
    for (const QString& argument : arguments.mid(1)) {
        // The help is decoded as Latin-1, so its text must stay within that character set.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return QString::fromLatin1(kHelp);
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return QStringLiteral("vorlin %1\n").arg(version);
    }
    return std::nullopt;
}

} // namespace CommandLine
