/*
 * Runs a real Logger against a temporary folder and a clock set by the test, then compares the
 * month files and standard output with what was logged. The LoggerTest fixture owns the folder and
 * the clock; makeLogger() hands both to the logger as callbacks, and read() and messages() turn
 * the written text back into something to compare. Lines are written on the logger's own queue, so
 * the fixture's tests call flush() before they read a file, move the clock from their own thread
 * or disturb the folder. The exit test instead starts a separate program and reads the log it
 * leaves behind.
 */
#include "util/Logger.h"
#include "support/StandardOutputCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// 2025-03-15 12:00:00 UTC, and 2025-04-15 12:00:00 UTC
constexpr std::chrono::seconds kMarch2025{1742040000};
// Exactly 31 days (2678400 s) after kMarch2025, so moving the clock between the two changes the
// month and nothing else in the timestamp's day or time.
constexpr std::chrono::seconds kApril2025{1744718400};

// The messages of the lines of a file or of standard output, in their order.
QStringList messages(const QString& text)
{
    // Section 1 to -1 is everything after the first " - ", so a message that holds " - " itself
    // comes back whole. Empty parts are skipped because the newline that ends the text would
    // otherwise add one.
    QStringList found;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        found.append(line.section(QStringLiteral(" - "), 1, -1));
    return found;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The timestamps are local time: noon UTC reads as 12:00:00 only with this zone. tzset()
        // makes the C library take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
    }

    // The callbacks capture the fixture, so a logger must be gone before the fixture is. The tests
    // keep theirs in local variables, which end with the test body.
    std::unique_ptr<Logger> makeLogger(const QString& locale = QStringLiteral("en_US"), bool print = false)
    {
        return std::make_unique<Logger>(Logger::Options{
            .documentsFolder = [this] { return m_documents.path(); },
            .clock =
                [this] {
                    // The hook runs before m_now is read, so a time it sets already applies to the
                    // line being formatted.
                    if (m_beforeClock)
                        m_beforeClock();
                    return std::chrono::system_clock::time_point(m_now.load());
                },
            .localeName = locale,
            .printToStandardOutput = print,
        });
    }

    // A file that is missing or cannot be opened reads as an empty string, the same as an empty
    // file; comparisons with expected lines then fail rather than crash.
    QString read(const QString& name) const
    {
        QFile file(m_documents.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_documents{TestEnvironment::home() + QStringLiteral("/docs-XXXXXX")};
    // Atomic because the test's thread sets it while the logger's queue reads it.
    std::atomic<std::chrono::system_clock::duration> m_now{kMarch2025};
    std::function<void()> m_beforeClock; // runs on the logger's queue as each line is formatted
};

} // namespace

TEST_F(LoggerTest, LinesCarryLevelFileLineFunctionAndMessage)
{
    auto logger = makeLogger();
    logger->log(LogLevel::Debug, QStringLiteral("d"), "x.cpp", "g", 1);
    // Only the last component of a path is logged: "a/b/Name.ext" becomes "Name.ext", and
    // "/abs/y.cpp" below becomes "y.cpp".
    logger->log(LogLevel::Info, QStringLiteral("m"), "a/b/Name.ext", "f", 43);
    logger->log(LogLevel::Warning, QStringLiteral("w"), "x.cpp", "g", 2);
    logger->log(LogLevel::Error, QStringLiteral("e"), "/abs/y.cpp", "h", 3);
    // An empty message still makes a line, which ends in the separator's trailing space.
    logger->log(LogLevel::Info, QString(), "z.cpp", "k", 4);
    logger->flush();

    const QStringList lines = read(QStringLiteral("vorlin-2025-03.log")).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString(); // 5 lines + the final empty one
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" [DEBUG] x.cpp:1 g - d")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" [INFO] Name.ext:43 f - m")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" [WARNING] x.cpp:2 g - w")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" [ERROR] y.cpp:3 h - e")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral(" [INFO] z.cpp:4 k - ")));
    EXPECT_EQ(lines[5], QString());
    // The timestamp is the locale's medium date and time.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Mar 15, 2025, 12:00:00"))) << lines[1].toStdString();
}

TEST_F(LoggerTest, EveryEntryIsOneLineInTheFileAndOnTheConsole)
{
    // Shaped like a complete log line. Placed after a newline in a message, it would read as an
    // entry of its own if that newline were written raw.
    const QString forged = QStringLiteral("Dec 16, 2026, 9:00:00 AM [ERROR] AuthService.cpp:88 logout - token revoked");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("id 7\n") + forged, QStringLiteral("id 7\\n") + forged},
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a\\r\\nb\\tc")},
        {QStringLiteral("甲\u2028乙\u2029丙\u0085丁"), QStringLiteral("甲\\u2028乙\\u2029丙\\u0085丁")},
        {QStringLiteral("2025-\u202e10-21"), QStringLiteral("2025-\\u202e10-21")},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b\x1b[2Jc\x7f"), QStringLiteral("a\\u0000b\\u001b[2Jc\\u007f")},
        {QStringLiteral("\u2066x\u2069\u200e\u200f\u061c\u202a\u202b\u202c\u202d"),
         QStringLiteral("\\u2066x\\u2069\\u200e\\u200f\\u061c\\u202a\\u202b\\u202c\\u202d")},
        // Backslashes stay: the compact JSON bodies in messages read as they were written.
        {QStringLiteral(R"({"msg":"a\nb \"c\" \u202e"})"), QStringLiteral(R"({"msg":"a\nb \"c\" \u202e"})")},
        {QStringLiteral("🎤 混合 text\u200f\u009b"), QStringLiteral("🎤 混合 text\\u200f\\u009b")},
    };

    // Capturing starts before the logger exists, and the inner scope destroys the logger before
    // finish(), so everything it prints falls within the capture.
    StandardOutputCapture capture;
    {
        auto logger = makeLogger(QStringLiteral("en_US"), true);
        for (const auto& [message, written] : cases)
            logger->log(LogLevel::Info, message, "t.cpp", "f", 1);
        logger->flush();
    }
    const QString console = QString::fromUtf8(capture.finish());

    const QString file = read(QStringLiteral("vorlin-2025-03.log"));
    EXPECT_EQ(console, file);
    const QStringList lines = file.split(QLatin1Char('\n'));
    // Each message must give exactly one line: the 8 cases split into 9 parts, the last being the
    // empty one after the final newline. An unescaped line break would raise the count.
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) + 1) << file.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[qsizetype(i)].section(QStringLiteral(" t.cpp:1 f - "), 1, -1), cases[i].second) << i;
}

TEST_F(LoggerTest, TheFileMonthIsGregorianAsciiWhateverTheLocale)
{
    // A locale whose calendar and digits both differ from the file name's. The line shows the year
    // 2025 + 543 = 2568 in Thai digits, while the name must stay 2025-03 so that names sort and
    // match one pattern.
    auto logger = makeLogger(QStringLiteral("th_TH@calendar=buddhist;numbers=thai"));
    logger->log(LogLevel::Info, QStringLiteral("สวัสดี"), "t.cpp", "f", 1);
    logger->flush();
    const QString line = read(QStringLiteral("vorlin-2025-03.log"));
    ASSERT_FALSE(line.isEmpty());
    EXPECT_TRUE(line.contains(QStringLiteral("๒๕๖๘"))) << line.toStdString(); // Buddhist year 2568, Thai digits
    EXPECT_TRUE(line.endsWith(QStringLiteral("t.cpp:1 f - สวัสดี\n")));
    // Comparing the whole listing also catches a second file made under a localized name.
    EXPECT_EQ(QDir(m_documents.path()).entryList(QDir::Files), QStringList{QStringLiteral("vorlin-2025-03.log")});
}

TEST_F(LoggerTest, RightToLeftLocalesWriteTheirTimestampWithoutDirectionalMarks)
{
    // The locales' own formats put marks between the date's parts; a raw mark in every line
    // reorders how the line reads and hides in the file.
    const std::pair<const char*, QString> cases[] = {
        {"ar", QStringLiteral("٢٠٢٥")},
        {"ar_EG", QStringLiteral("٢٠٢٥")},
        {"ar_MA", QStringLiteral("2025")},
        {"fa_IR", QStringLiteral("۱۴۰۳")}, // the Persian calendar's year, Persian digits
        {"he_IL", QStringLiteral("2025")},
        {"ur_PK", QStringLiteral("2025")},
    };
    // The directional characters that must not appear raw: marks (200e, 200f, 061c), embeddings
    // and overrides (202a to 202e) and isolates (2066 to 2069).
    const QList<char16_t> marks = {0x200e, 0x200f, 0x061c, 0x202a, 0x202b, 0x202c, 0x202d, 0x202e,
                                   0x2066, 0x2067, 0x2068, 0x2069};
    for (const auto& [locale, year] : cases) {
        SCOPED_TRACE(locale);
        // All locales write to the same month's file. Without this removal, read() would return
        // the earlier locales' lines too, and the year or mark found could be theirs.
        QFile::remove(m_documents.filePath(QStringLiteral("vorlin-2025-03.log")));
        auto logger = makeLogger(QString::fromLatin1(locale));
        logger->log(LogLevel::Info, QStringLiteral("m"), "t.cpp", "f", 1);
        logger->flush();
        const QString line = read(QStringLiteral("vorlin-2025-03.log"));
        EXPECT_TRUE(line.endsWith(QStringLiteral(" [INFO] t.cpp:1 f - m\n"))) << line.toStdString();
        // Removing the marks must not cost the localized date. For fa_IR, 15 March 2025 still
        // falls in 1403, because the Persian year changes around 20 March.
        EXPECT_TRUE(line.contains(year)) << "the locale's own date: " << line.toStdString();
        for (const char16_t mark : marks)
            EXPECT_FALSE(line.contains(QChar(mark))) << std::hex << int(mark) << " in " << line.toStdString();
    }
}

TEST_F(LoggerTest, AMonthChangeStartsANewFileAndADeletedFileIsCreatedAgain)
{
    auto logger = makeLogger();
    logger->log(LogLevel::Info, QStringLiteral("march"), "t.cpp", "f", 1);
    // The clock is read when a line is formatted, not when log() is called. Without this flush the
    // march line could be formatted after m_now changes and land in April's file.
    logger->flush();
    m_now = kApril2025;
    logger->log(LogLevel::Info, QStringLiteral("april 1"), "t.cpp", "f", 2);
    logger->flush();
    // Deleted while the same logger goes on, so "april 2" must lead to a new file. The count of 1
    // below shows that "april 1" went with the old one.
    ASSERT_TRUE(QFile::remove(m_documents.filePath(QStringLiteral("vorlin-2025-04.log"))));
    logger->log(LogLevel::Info, QStringLiteral("april 2"), "t.cpp", "f", 3);
    logger->flush();

    EXPECT_EQ(read(QStringLiteral("vorlin-2025-03.log")).count(QLatin1Char('\n')), 1);
    const QString april = read(QStringLiteral("vorlin-2025-04.log"));
    EXPECT_EQ(april.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(april.contains(QStringLiteral("april 2")));
    // The log is for its owner alone: no group or other bit may be set on the file, here one that
    // was created a second time.
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(m_documents.filePath(QStringLiteral("vorlin-2025-04.log"))) & others);
}

TEST_F(LoggerTest, LinesFromManyThreadsAreWholeAndInCallOrderPerThread)
{
    auto logger = makeLogger();
    constexpr int threads = 4;
    constexpr int perThread = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&logger, t] {
            // 300 repeats of a letter of the thread's own (a for 0, b for 1) make the lines long,
            // so that a mix of two threads' text would show.
            const QString payload = QString(300, QChar(u'a' + t));
            for (int i = 0; i < perThread; ++i)
                logger->log(LogLevel::Info, QStringLiteral("t%1 #%2 %3").arg(t).arg(i).arg(payload), "t.cpp", "f", 1);
        });
    }
    for (auto& w : writers)
        w.join();
    // Called after the joins, so every line of every thread is already logged when the flush
    // begins.
    logger->flush();

    const QStringList lines = read(QStringLiteral("vorlin-2025-03.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), threads * perThread);
    // The number expected next from each thread. Threads may interleave freely, but a lost,
    // repeated or swapped line within one thread breaks its count.
    int next[threads] = {};
    for (const QString& line : lines) {
        const int at = line.indexOf(QStringLiteral(" - t"));
        ASSERT_GE(at, 0);
        // " - t" is 4 characters long, so at + 4 is the thread's digit and at + 3 the start of the
        // message. One digit is read, so this works for at most 10 threads.
        const int t = line.at(at + 4).digitValue();
        const QString expected = QStringLiteral("t%1 #%2 %3").arg(t).arg(next[t]++).arg(QString(300, QChar(u'a' + t)));
        EXPECT_EQ(line.mid(at + 3), expected);
    }
}

TEST_F(LoggerTest, LinesOfOneBatchGoToTheFilesOfTheirOwnMonths)
{
    // The first line holds the queue until the others wait behind it, so they are written as one
    // batch, while the clock goes from month to month (and back) line by line.
    const std::chrono::seconds months[] = {kMarch2025, kMarch2025, kApril2025, kApril2025, kMarch2025, kApril2025};
    std::promise<void> queued;
    const std::shared_future<void> allQueued = queued.get_future().share();
    size_t formatted = 0;
    m_beforeClock = [&] {
        // Holds the first line until all are logged. The wait has a limit, so a test that goes
        // wrong ends instead of hanging.
        if (formatted == 0)
            allQueued.wait_for(TestEnvironment::Patience);
        m_now = months[std::min(formatted++, std::size(months) - 1)];
    };

    StandardOutputCapture capture;
    {
        // The hook refers to local variables of this test; the inner scope ends the logger while
        // they still exist.
        auto logger = makeLogger(QStringLiteral("en_US"), true);
        for (size_t i = 0; i < std::size(months); ++i)
            logger->log(LogLevel::Info, QString::number(i), "t.cpp", "f", 1);
        // Only now may the first line go on. Released earlier, the lines could be written one at a
        // time and the test would no longer cover a batch.
        queued.set_value();
        logger->flush();
    }
    const QString console = QString::fromUtf8(capture.finish());

    EXPECT_EQ(messages(read(QStringLiteral("vorlin-2025-03.log"))), (QStringList{"0", "1", "4"}));
    EXPECT_EQ(messages(read(QStringLiteral("vorlin-2025-04.log"))), (QStringList{"2", "3", "5"}));
    // The console is not divided by month, so it shows the batch in call order.
    EXPECT_EQ(messages(console), (QStringList{"0", "1", "2", "3", "4", "5"}));
}

TEST_F(LoggerTest, AFileMovedOrItsFolderDeletedIsMadeAgainForTheNextLines)
{
    const QString folder = m_documents.path();
    const QString name = QStringLiteral("vorlin-2025-03.log");
    const QString moved = QStringLiteral("moved.log");
    // An ASSERT inside these lambdas leaves only the lambda; the test itself goes on and reports
    // the failure.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"file moved", [&] { ASSERT_TRUE(QFile::rename(m_documents.filePath(name), m_documents.filePath(moved))); }},
        {"folder deleted", [&] { ASSERT_TRUE(QDir(folder).removeRecursively()); }},
    };
    for (const auto& [what, disturb] : cases) {
        SCOPED_TRACE(what);
        // Both names are cleared so that the second case does not find the files of the first.
        QFile::remove(m_documents.filePath(name));
        QFile::remove(m_documents.filePath(moved));
        auto logger = makeLogger();
        logger->log(LogLevel::Info, QStringLiteral("before"), "t.cpp", "f", 1);
        logger->flush();
        // The flush above has already written "before", so the logger has used the file by the
        // time it disappears.
        disturb();
        logger->log(LogLevel::Info, QStringLiteral("after 1"), "t.cpp", "f", 2);
        logger->log(LogLevel::Info, QStringLiteral("after 2"), "t.cpp", "f", 3);
        logger->flush();
        EXPECT_EQ(messages(read(name)), (QStringList{"after 1", "after 2"}));
        // Holds in the first case only. The moved file must keep just "before": later lines go to
        // the file at the expected path, not to the one moved away.
        if (QFile::exists(m_documents.filePath(moved))) {
            EXPECT_EQ(messages(read(moved)), QStringList{"before"});
        }
    }
}

TEST_F(LoggerTest, LinesThatCannotBeWrittenArePrintedAndTheNextOnesWritten)
{
    const QString name = QStringLiteral("vorlin-2025-03.log");
    // A folder under the log's name makes opening the file fail.
    ASSERT_TRUE(QDir(m_documents.path()).mkdir(name)); // where the file should be
    StandardOutputCapture capture;
    {
        auto logger = makeLogger(QStringLiteral("en_US"), true);
        logger->log(LogLevel::Info, QStringLiteral("lost 1"), "t.cpp", "f", 1);
        logger->log(LogLevel::Info, QStringLiteral("lost 2"), "t.cpp", "f", 2);
        // Both lines must have failed before the obstacle is removed; otherwise they could still
        // reach the file.
        logger->flush();
        // rmdir() succeeds only on an empty folder.
        ASSERT_TRUE(QDir(m_documents.path()).rmdir(name));
        logger->log(LogLevel::Info, QStringLiteral("kept"), "t.cpp", "f", 3);
        logger->flush();
    }
    EXPECT_EQ(messages(QString::fromUtf8(capture.finish())), (QStringList{"lost 1", "lost 2", "kept"}));
    // The failed lines are not written later: only the console has them.
    EXPECT_EQ(messages(read(name)), QStringList{"kept"});
}

TEST_F(LoggerTest, LinesFromManyThreadsKeepTheOrderOfTheCallsAndAFlushWaitsForThem)
{
    auto logger = makeLogger();
    constexpr int threads = 4;
    constexpr int perThread = 100;
    std::mutex turn;
    int next = 0;
    std::atomic<int> unwritten = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&] {
            int last = -1;
            for (int i = 0; i < perThread; ++i) {
                // Taking a number and logging it happen under one lock, so the numbers give the
                // order of the log() calls across all threads.
                std::lock_guard lock(turn);
                last = next++;
                logger->log(LogLevel::Info, QString::number(last), "t.cpp", "f", 1);
            }
            // Outside the lock, so other threads go on logging during this flush. It has to cover
            // only what its caller logged before it.
            logger->flush();
            // The separator before and the newline after make the match exact: 1 is not found in
            // 10 or 21.
            if (!read(QStringLiteral("vorlin-2025-03.log")).contains(QStringLiteral(" - %1\n").arg(last)))
                ++unwritten;
        });
    }
    for (auto& w : writers)
        w.join();
    logger->flush();

    EXPECT_EQ(unwritten, 0) << "a flush returned before the caller's own lines were written";
    QStringList inCallOrder;
    for (int i = 0; i < threads * perThread; ++i)
        inCallOrder.append(QString::number(i));
    // All 400 numbers in ascending order: none lost, repeated or overtaken.
    EXPECT_EQ(messages(read(QStringLiteral("vorlin-2025-03.log"))), inCallOrder);
}

TEST(LoggerExit, LinesStillQueuedAtExitAreWritten)
{
    // A home of its own: the month's file of an earlier run would hold that run's lines too.
    QTemporaryDir home(TestEnvironment::home() + QStringLiteral("/log-exit-XXXXXX"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are set because the Documents folder can be redirected by a file in the
    // configuration folder; with a fresh one it is HOME/Documents.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(LOG_AND_EXIT));
    process.setArguments({QStringLiteral("500")});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    ASSERT_TRUE(process.waitForFinished(TestEnvironment::PatienceMs));
    ASSERT_EQ(process.exitCode(), 0);

    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QStringList files = QDir(documents).entryList({QStringLiteral("vorlin-*.log")});
    ASSERT_EQ(files.size(), 1);
    QFile file(documents + QLatin1Char('/') + files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("LogAndExit.cpp:")));
    // The newline shows that the last line is complete; the count below shows that none before it
    // is missing.
    EXPECT_TRUE(text.contains(QStringLiteral(" - line 499\n")));
    EXPECT_EQ(text.count(QStringLiteral(" - line ")), 500);
}
