#pragma once

#include "util/LogFile.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SerialQueue;

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The one diagnostic channel: a log call returns at once; on the serial queue "com.vorlin.logger"
// the entry becomes one line "<timestamp> [LEVEL] File.ext:line function - message", printed to
// standard output and appended to "vorlin-yyyy-MM.log" in the documents folder. The timestamp is
// the locale's medium date and time, without the directional marks some locales put in it. The
// message is written as LogText::oneLine gives it, so outside text in it can neither break the
// entry into lines nor reorder how it reads. Entries already waiting when the queue gets to them
// are written together, with one open of each month's file they fall in; none waits for more.
class Logger {
public:
    struct Options {
        std::function<QString()> documentsFolder;                    // where the monthly files go
        std::function<std::chrono::system_clock::time_point()> clock; // when a line is formatted
        QString localeName;   // ICU locale of the timestamp; empty: the user's locale
        bool printToStandardOutput = true;
    };

    static Logger& shared();
    explicit Logger(Options options);
    ~Logger();

    static void debug(const QString& message, const char* file, const char* function, int line);
    static void info(const QString& message, const char* file, const char* function, int line);
    static void warning(const QString& message, const char* file, const char* function, int line);
    static void error(const QString& message, const char* file, const char* function, int line);

    // file and function must outlive the process (the literals the macros below pass).
    void log(LogLevel level, const QString& message, const char* file, const char* function, int line);

    // Waits until every entry submitted before the call has been written.
    void flush();

    static QString levelName(LogLevel level);
    // The month part of the file name, "yyyy-MM" in the Gregorian calendar with ASCII digits.
    static QString fileMonth(std::chrono::system_clock::time_point when);

private:
    struct Formatter;
    struct Entry {
        LogLevel level;
        QString message;
        const char* file;
        const char* function;
        int line;
    };
    void writeWaiting();
    QByteArray format(const Entry& entry, std::chrono::system_clock::time_point now) const;
    void write(const QString& folder, const QString& month, const QByteArray& lines);

    Options m_options;
    std::mutex m_waitingMutex;
    std::vector<Entry> m_waiting; // guarded by m_waitingMutex; a queued block writes them
    std::vector<Entry> m_writing; // m_queue only: the entries taken from m_waiting
    std::unique_ptr<Formatter> m_formatter; // m_queue only
    LogFile m_file;                         // m_queue only
    std::unique_ptr<SerialQueue> m_queue;
};

// Call-site macros: the file, function and line come from where the macro stands.
#define VLOG_DEBUG(message) Logger::debug((message), __FILE__, __func__, __LINE__)
#define VLOG_INFO(message) Logger::info((message), __FILE__, __func__, __LINE__)
#define VLOG_WARNING(message) Logger::warning((message), __FILE__, __func__, __LINE__)
#define VLOG_ERROR(message) Logger::error((message), __FILE__, __func__, __LINE__)
