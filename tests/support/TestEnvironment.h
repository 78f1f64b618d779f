#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// What every test binary shares: its private home folder and event-loop helpers.
namespace TestEnvironment {

// The fresh folder that HOME and the XDG folders point into for this test binary.
QString home();
// The source tree (for fixtures and scripts): VORLIN_SOURCE_DIR, else the one this was built from.
QString sourceDir();
// The build tree (for generated files and screenshots): VORLIN_BINARY_DIR, else this build.
QString binaryDir();

// Files of tests/fixtures: the path of tests/fixtures/<path>, its bytes (empty when missing), and
// the names of the files in one of its folders, sorted. Readers' fixtures are named "ok-…" when
// they must read and "bad-…" when they must fail.
QString fixturePath(const QString& path);
QByteArray fixture(const QString& path);
QStringList fixtureNames(const QString& folder);

// The bound of a wait for something that must happen: only a fault misses it, even on a loaded
// two-core machine. Such a wait ends as soon as its condition holds. A wait that shows that
// something does NOT happen is short and names its own time (spin).
inline constexpr std::chrono::seconds Patience{60};
inline constexpr int PatienceMs = int(std::chrono::milliseconds(Patience).count()); // for QProcess's waits

// Runs the event loop until the condition holds or the time-out passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = Patience);
// Runs the event loop for the given time, and at least once however late the thread runs.
void spin(std::chrono::milliseconds duration);

// A step that must run before the application object exists (Qt WebEngine's initialisation).
// Register it from a static initialiser of the test binary:
//     static const bool registered = TestEnvironment::beforeApplication(&initializeWebEngine);
// The test main runs the registered steps, in order, right before it creates the application.
bool beforeApplication(void (*step)());
void runBeforeApplicationSteps();

// A figure of this process's /proc/self/status in kB ("VmHWM", "RssAnon"); -1 when it is missing.
qint64 processStatusKiB(const char* field);

// Runs a program to completion; returns its exit code, or -1 when it could not run or timed out.
int run(const QString& program, const QStringList& arguments, QString* output = nullptr,
        std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace TestEnvironment
