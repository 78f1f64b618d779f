#include "Logger.h"

#include "base/SerialQueue.h"
#include "platform/store/AppPaths.h"
#include "util/LogText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>

namespace {

// The user's locale for dates, as the C library would pick it: LC_ALL, then LC_TIME, then LANG.
icu::Locale userLocale(const QString& name)
{
    QByteArray chosen = name.toUtf8();
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        if (!chosen.isEmpty())
            break;
        chosen = qgetenv(variable);
    }
    const int encoding = chosen.indexOf('.');
    if (encoding >= 0) {
        const int modifier = chosen.indexOf('@', encoding);
        chosen = chosen.left(encoding) + (modifier >= 0 ? chosen.mid(modifier) : QByteArray());
    }
    if (chosen.isEmpty() || chosen == "C" || chosen == "POSIX")
        chosen = "en_US_POSIX";
    return icu::Locale::createCanonical(chosen.constData());
}

// Lines of one month are written out once this many bytes of them are waiting, so a flood of
// entries neither piles up in memory nor keeps its first lines off the disk for long.
constexpr qsizetype WriteOutBytes = 64 * 1024;

void flushSharedLogger()
{
    Logger::shared().flush();
}

} // namespace

struct Logger::Formatter {
    std::unique_ptr<icu::DateFormat> timestamp;
};

Logger& Logger::shared()
{
    // Never destroyed: lines may be logged until the very end of the process.
    static Logger* logger = [] {
        auto* created = new Logger(Options{
            .documentsFolder = [] { return AppPaths::documents(); },
            .clock = [] { return std::chrono::system_clock::now(); },
            .localeName = {},
        });
        std::atexit(flushSharedLogger);
        return created;
    }();
    return *logger;
}

Logger::Logger(Options options)
    : m_options(std::move(options))
    , m_formatter(std::make_unique<Formatter>())
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.vorlin.logger")))
{
    m_formatter->timestamp.reset(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kMedium, userLocale(m_options.localeName)));
}

Logger::~Logger()
{
    m_queue.reset(); // writes what is still queued
}

void Logger::debug(const QString& message, const char* file, const char* function, int line)
{
    shared().log(LogLevel::Debug, message, file, function, line);
}

void Logger::info(const QString& message, const char* file, const char* function, int line)
{
    shared().log(LogLevel::Info, message, file, function, line);
}

void Logger::warning(const QString& message, const char* file, const char* function, int line)
{
    shared().log(LogLevel::Warning, message, file, function, line);
}

void Logger::error(const QString& message, const char* file, const char* function, int line)
{
    shared().log(LogLevel::Error, message, file, function, line);
}

void Logger::log(LogLevel level, const QString& message, const char* file, const char* function, int line)
{
    bool wasIdle;
    {
        std::lock_guard lock(m_waitingMutex);
        wasIdle = m_waiting.empty();
        m_waiting.push_back(Entry{level, message, file, function, line});
    }
    // One block for each run of entries: it writes every entry waiting when it runs.
    if (wasIdle)
        m_queue->async([this] { writeWaiting(); });
}

void Logger::flush()
{
    // Writing here too covers an entry whose block another thread has not queued yet.
    m_queue->sync([this] { writeWaiting(); });
}

QString Logger::levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("DEBUG");
    case LogLevel::Info:
        return QStringLiteral("INFO");
    case LogLevel::Warning:
        return QStringLiteral("WARNING");
    case LogLevel::Error:
        return QStringLiteral("ERROR");
    }
    return {};
}

QString Logger::fileMonth(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    // arg() of a number writes ASCII digits, whatever the locale.
    return QStringLiteral("%1-%2")
        .arg(local.tm_year + 1900, 4, 10, QLatin1Char('0'))
        .arg(local.tm_mon + 1, 2, 10, QLatin1Char('0'));
}

void Logger::writeWaiting()
{
    {
        std::lock_guard lock(m_waitingMutex);
        m_writing.swap(m_waiting);
    }
    if (m_writing.empty())
        return;
    const QString folder = m_options.documentsFolder();
    QString month;
    QByteArray lines;
    for (const Entry& entry : m_writing) {
        // Each line has its own time and so its own month, as if it were written alone.
        const auto now = m_options.clock();
        const QString lineMonth = fileMonth(now);
        if ((lineMonth != month && !lines.isEmpty()) || lines.size() >= WriteOutBytes) {
            write(folder, month, lines);
            lines.clear();
        }
        month = lineMonth;
        lines += format(entry, now);
    }
    write(folder, month, lines);
    m_writing.clear();
}

QByteArray Logger::format(const Entry& entry, std::chrono::system_clock::time_point now) const
{
    const double millis = std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
    icu::UnicodeString rendered;
    m_formatter->timestamp->format(millis, rendered);
    // Right-to-left locales mark the parts of their dates; raw marks in the file would reorder
    // the line around them.
    const QString timestamp = LogText::withoutBidiControls(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(rendered.getBuffer()), rendered.length()));

    const char* slash = std::strrchr(entry.file, '/');
    const QLatin1String fileName(slash ? slash + 1 : entry.file);
    const QString text = timestamp + QStringLiteral(" [") + levelName(entry.level) + QStringLiteral("] ") + fileName
        + QLatin1Char(':') + QString::number(entry.line) + QLatin1Char(' ') + QLatin1String(entry.function)
        + QStringLiteral(" - ") + LogText::oneLine(entry.message);

    QByteArray bytes = text.toUtf8();
    bytes.append('\n');
    return bytes;
}

void Logger::write(const QString& folder, const QString& month, const QByteArray& lines)
{
    if (m_options.printToStandardOutput) {
        std::fwrite(lines.constData(), 1, static_cast<size_t>(lines.size()), stdout);
        std::fflush(stdout);
    }
    m_file.append(folder, month, lines);
}
