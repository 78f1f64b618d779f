// From start to hot keys ready, as a user past the onboarding starts the built program (window
// shown, not signed in): when the dynamic loader hands over to the program (libraries loaded and
// relocated: the loader's statistics reach standard error then), the first log line, the start of
// the set-up whose hot keys wait a fixed second ("init app..."), and the hot keys registered
// ("所有热键注册完成"); with the libraries mapped then. Run it inside the test environment:
//     scripts/test-env -- build/bench/startupbench [runs [program]]
// (another program, such as an earlier build, for a figure beside this one's).
#include "support/TestEnvironment.h"
#include "support/TestProgram.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"
#include "platform/store/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The program's own delay before it registers the hot keys.
constexpr double SetupDelaySeconds = 1.0;

struct Run {
    double loadedSeconds = -1; // the loader done: main and the static initialisers next
    double firstLineSeconds = -1;
    double setupSeconds = -1;
    double readySeconds = -1;
    int libraries = 0;
};

int mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf(" /");
        if (slash >= 0 && line.contains(".so"))
            files.insert(line.mid(slash + 1));
    }
    return int(files.size());
}

// Seconds from the start to the arrival of the first output line that contains the text.
class LineClock {
public:
    LineClock(QProcess& process, QProcess::ProcessChannel channel, const QElapsedTimer& clock)
        : m_process(process), m_channel(channel), m_clock(clock)
    {
    }

    // Reads what arrived; the marks whose text came are set.
    void read(const std::vector<std::pair<QByteArray, double*>>& marks)
    {
        m_process.setReadChannel(m_channel);
        m_pending += m_process.readAll();
        const double now = double(m_clock.nsecsElapsed()) / 1e9;
        for (const auto& [text, seconds] : marks) {
            if (*seconds < 0 && m_pending.contains(text))
                *seconds = now;
        }
        // Keep a partial line: its text may complete with the next read.
        m_pending = m_pending.mid(m_pending.lastIndexOf('\n') + 1);
    }

private:
    QProcess& m_process;
    QProcess::ProcessChannel m_channel;
    const QElapsedTimer& m_clock;
    QByteArray m_pending;
};

Run startOnce(const QString& path)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vorlin-startup-home-XXXXXX"));
    QProcessEnvironment environment = TestProgram::environment(home.path());
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("statistics"));
    SettingsStore settings(SettingsStore::Options{.filePath = home.path() + QStringLiteral("/.config/vorlin/settings.json")});
    settings.setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    settings.setBool(QStringLiteral("/vorlin/tutorial/disabled"), true);

    QProcess program;
    program.setProcessEnvironment(environment);
    QElapsedTimer clock;
    Run run;
    LineClock out(program, QProcess::StandardOutput, clock);
    LineClock err(program, QProcess::StandardError, clock);
    QObject::connect(&program, &QProcess::readyReadStandardOutput, [&] {
        out.read({{"[App]", &run.firstLineSeconds}, {"init app...", &run.setupSeconds},
                  {"所有热键注册完成", &run.readySeconds}});
    });
    QObject::connect(&program, &QProcess::readyReadStandardError,
                     [&] { err.read({{"total startup time in dynamic loader", &run.loadedSeconds}}); });
    clock.start();
    program.start(path, {});
    TestEnvironment::waitUntil([&] { return run.readySeconds >= 0 || program.state() == QProcess::NotRunning; });
    run.libraries = mappedLibraries(program.processId());
    TestProgram::stop(program);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VORLIN_PROGRAM);
    std::printf("%s, %d starts; seconds from the start\n", qPrintable(path), runs);
    std::printf("%8s %8s %8s %8s %10s %10s\n", "loaded", "1st line", "init app", "hot keys", "beyond 1 s", "libraries");
    std::vector<double> beyond;
    std::vector<double> beyondSetup;
    for (int i = 0; i < runs; ++i) {
        const Run run = startOnce(path);
        if (run.readySeconds < 0 || run.loadedSeconds < 0) {
            std::printf("start %d: the hot keys were not registered\n", i + 1);
            return 1;
        }
        // From main, which follows the loader, to the hot keys, less the program's own delay.
        beyond.push_back(run.readySeconds - run.loadedSeconds - SetupDelaySeconds);
        beyondSetup.push_back(run.readySeconds - run.setupSeconds - SetupDelaySeconds);
        std::printf("%8.3f %8.3f %8.3f %8.3f %10.3f %10d\n", run.loadedSeconds, run.firstLineSeconds, run.setupSeconds,
                    run.readySeconds, beyond.back(), run.libraries);
    }
    std::printf("median from main to hot keys beyond the 1 s delay: %.3f s (of which after the delay's start: %.3f s)\n",
                median(beyond), median(beyondSetup));
    return 0;
}
