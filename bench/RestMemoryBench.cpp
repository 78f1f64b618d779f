// The built program as a user runs it, measured from outside: signed in against the fake API
// server, dictating against the fake cloud engine through the real hot key and the sound server's
// FIFO microphone. Prints its memory after start-up (main window closed), after every page of the
// main window was shown and the window closed (twice), after the tutorial was shown and skipped,
// and after every hundred dictations (100 unless told); its CPU and the wake-ups of each thread at
// rest before the first dictation and after the last; then its memory after the pages without a
// sidebar row, the real-time test and the recording history, were shown (selected as code would,
// through a page selector preloaded into the program) and the window closed; last its CPU and the
// main thread's wake-ups while 2,000 keys are typed into another window, and its memory after
// (RESTMEMORY_MAPPINGS=1 also lists the largest mappings and the threads that took CPU). Run it
// inside the test environment:
//     scripts/test-env -- build/bench/restmemorybench [dictations]
// (bench/restmemory does that.)
#include "ProcessFigures.h"
#include "RestMemoryDictations.h"

#include "platform/accessibility/AccessibilityElement.h"
#include "platform/store/AppPaths.h"
#include "platform/x11/X11Connection.h"
#include "services/UserManager.h"
#include "support/FakeApiServer.h"
#include "support/FakeRealtimeEngine.h"
#include "support/TestEnvironment.h"
#include "support/TestProgram.h"
#include "support/TestTls.h"
#include "support/XTestInput.h"
#include "ui/mainwindow/MenuItem.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"
#include "util/AppConfig.h"
#include "util/SettingsManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QProcess>
#include <QRectF>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <functional>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using TestEnvironment::spin;

namespace {

const QString kSecretKey = QStringLiteral("benchSecretKey0001");

// The program on the environment's servers, with this process's folders (see usePrivateHome).
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return environment;
}

// The program trusts the system's certificate folder only: it runs in a mount namespace of its
// own where that folder is the one holding the fake engine's test CA (this needs root, as the
// test environment has).
// With a page FIFO, the program gets the page selector preloaded, which listens to it.
void startTrustingFolder(QProcess& process, const QString& certificates, const QString& pageFifo = {})
{
    QProcessEnvironment environment = programEnvironment();
    if (!pageFifo.isEmpty()) {
        environment.insert(QStringLiteral("RESTMEMORY_PRELOAD"), QStringLiteral(RESTMEMORY_PAGE_SELECTOR));
        environment.insert(QStringLiteral("RESTMEMORY_PAGE_FIFO"), pageFifo);
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                              QStringLiteral("sh"), QStringLiteral("-c"),
                                              QStringLiteral("mount --bind \"$1\" /etc/ssl/certs && "
                                                             "LD_PRELOAD=\"${RESTMEMORY_PRELOAD:-}\" exec \"$0\""),
                                              QStringLiteral(VORLIN_PROGRAM), certificates});
}

void usePrivateHome(const QString& home)
{
    for (const char* folder : {"/.config", "/.local/share", "/.cache"})
        QDir().mkpath(home + QLatin1String(folder));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool mainWindowShown(qint64 pid)
{
    const QList<TestProgram::Window> windows = TestProgram::mainWindows(pid);
    return std::any_of(windows.begin(), windows.end(), [](const TestProgram::Window& window) { return window.mapped; });
}

// Asks each shown main window to close, as a window manager's close button does.
void closeMainWindow(qint64 pid)
{
    for (const TestProgram::Window& window : TestProgram::mainWindows(pid)) {
        if (window.mapped)
            TestProgram::requestClose(window.id);
    }
}

// The elements of the application that match, found by walking its accessible tree.
void collectElements(const AccessibilityElement& element, const std::function<bool(const AccessibilityElement&)>& matches,
                     QList<AccessibilityElement>& found, int depth)
{
    if (depth > 14)
        return;
    if (matches(element))
        found.append(element);
    for (const AccessibilityElement& child : element.elements(QStringLiteral("AXChildren")).value_or(QList<AccessibilityElement>()))
        collectElements(child, matches, found, depth + 1);
}

QList<AccessibilityElement> elementsOf(qint64 pid, const std::function<bool(const AccessibilityElement&)>& matches)
{
    QList<AccessibilityElement> found;
    if (const std::optional<AccessibilityElement> application = AccessibilityElement::application(pid))
        collectElements(*application, matches, found, 0);
    return found;
}

QString attributeOf(const AccessibilityElement& element, const QString& attribute)
{
    return element.value(attribute).value_or(QVariant()).toString();
}

// Every page tab of the application.
QList<AccessibilityElement> pageTabsOf(qint64 pid)
{
    return elementsOf(pid, [](const AccessibilityElement& element) {
        return attributeOf(element, QStringLiteral("AXRole")) == QLatin1String("page tab");
    });
}

// The buttons of the application with that accessible name.
QList<AccessibilityElement> buttonsNamed(qint64 pid, const QString& name)
{
    return elementsOf(pid, [&](const AccessibilityElement& element) {
        return attributeOf(element, QStringLiteral("AXRole")) == QLatin1String("push button")
            && attributeOf(element, QStringLiteral("AXTitle")) == name;
    });
}

// Presses the element as a screen reader would.
bool press(const AccessibilityElement& element)
{
    const QStringList actions = element.actionNames().value_or(QStringList());
    return !actions.isEmpty() && element.performAction(actions.first());
}

// A click in the middle of the element through the X server: Qt's buttons do nothing with the
// bus's actions.
bool click(const AccessibilityElement& element)
{
    const QRectF frame = element.value(QLatin1String(AccessibilityElement::FrameAttribute)).value_or(QVariant()).toRectF();
    if (frame.isEmpty())
        return false;
    XTestInput pointer;
    pointer.moveTo(int(frame.center().x()), int(frame.center().y()));
    pointer.click(1);
    return pointer.isConnected();
}

// Waits for the condition, looking five times a second: a quicker look would load the program
// and the X server that it measures.
bool poll(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(TestEnvironment::Patience);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        spin(200ms);
    }
    return true;
}

// The fake servers' TLS; none when the test certificates cannot be made (the engine then says why).
std::optional<QSslConfiguration> serverTls()
{
    const std::optional<TestTls>& tls = TestTls::shared();
    return tls ? std::optional(tls->serverConfiguration()) : std::nullopt;
}

class Bench {
public:
    Bench(QString home, int dictations)
        : m_home(std::move(home))
        , m_dictations(dictations)
    {
    }

    int run()
    {
        if (!prepare())
            return 1;
        if (!start())
            return 1;
        if (!poll([&] { return mainWindowShown(pid()); })) {
            std::fprintf(stderr, "the program shows no main window; its errors are in %s/program.err\n", qPrintable(m_home));
            m_keepHome = true;
            return 1;
        }
        closeMainWindow(pid());
        settle();
        const Memory afterStart = report(QStringLiteral("after start-up (main window closed)"));
        if (qEnvironmentVariableIsSet("RESTMEMORY_TYPING_ONLY")) {
            measureCpuWhileTyping();
            measureCpuWhileTypistTypes();
            return stop();
        }

        // Twice, so that what each round keeps shows beside what the first showing loads once.
        visitEveryPage();
        settle();
        const Memory afterPages = report(QStringLiteral("after every page, window closed"), afterStart);
        visitEveryPage();
        settle();
        const Memory afterSecondRound = report(QStringLiteral("after every page again, closed"), afterStart);
        std::printf("  growth over the second round: resident %+.1f MB, private %+.1f MB\n",
                    afterSecondRound.residentMB - afterPages.residentMB, afterSecondRound.privateMB - afterPages.privateMB);

        showTutorial();
        settle();
        const Memory beforeDictations = report(QStringLiteral("after the tutorial, windows closed"), afterStart);

        measureCpuAtRest(QStringLiteral("before the first dictation"));
        const int done = dictate();
        settle();
        const Memory afterDictations = report(QStringLiteral("after %1 dictations").arg(done));
        std::printf("  growth over the dictations: resident %+.1f %%, private %+.1f %%\n",
                    100 * (afterDictations.residentMB / beforeDictations.residentMB - 1),
                    100 * (afterDictations.privateMB / beforeDictations.privateMB - 1));

        measureCpuAtRest(QStringLiteral("after %1 dictations").arg(done));

        // From a figure of its own, so that no stage before counts as the pages'.
        const Memory beforeHistory = report(QStringLiteral("before the history page"));
        visitPagesWithoutRows();
        settle();
        const Memory afterHistory = report(QStringLiteral("after the history page, window closed"), afterStart);
        std::printf("  growth over the history and real-time test pages: resident %+.1f %%, private %+.1f %%\n",
                    100 * (afterHistory.residentMB / beforeHistory.residentMB - 1),
                    100 * (afterHistory.privateMB / beforeHistory.privateMB - 1));

        measureCpuWhileTyping();
        measureCpuWhileTypistTypes();
        return stop();
    }

    int stop()
    {
        m_program.terminate();
        if (!m_program.waitForFinished(10000))
            m_program.kill();
        return 0;
    }

    bool keepsHome() const { return m_keepHome; }

private:
    qint64 pid() const { return m_program.processId(); }

    bool prepare()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("VORLIN_TEST_FIFO")) {
            std::fprintf(stderr, "run inside scripts/test-env\n");
            return false;
        }
        QString problem;
        if (!m_engine.listen(&problem)) {
            std::fprintf(stderr, "the fake engine does not listen: %s\n", qPrintable(problem));
            return false;
        }
        m_server.setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(R"({"code":0,"data":{"generate_words_total":5}})"));
        m_server.setReply("POST", QStringLiteral("qasr/recognize/update"), FakeApiServer::json(R"({"code":0,"data":true})"));

        QByteArray authorities;
        for (const QSslCertificate& certificate : m_engine.caCertificates())
            authorities += certificate.toPem();
        m_certificates = m_home + QStringLiteral("/certificates");
        QDir().mkpath(m_certificates);
        if (!writeFile(m_certificates + QStringLiteral("/engine-ca.pem"), authorities)
            || QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("rehash"), m_certificates}) != 0) {
            std::fprintf(stderr, "cannot prepare the certificate folder\n");
            return false;
        }
        const QJsonObject appConfig{
            {QStringLiteral("api_base_url"), m_server.baseUrl().toString()},
            {QStringLiteral("realtime_host"), m_engine.host()},
            {QStringLiteral("realtime_app_id"), QStringLiteral("1300000000")},
            {QStringLiteral("realtime_secret_id"), QStringLiteral("AKIDbench0001")},
            {QStringLiteral("realtime_secret_key"), kSecretKey},
        };
        QDir().mkpath(AppPaths::configuration());
        if (!writeFile(AppPaths::configuration() + QLatin1Char('/') + QLatin1String(AppConfig::FileName),
                          QJsonDocument(appConfig).toJson())) {
            std::fprintf(stderr, "cannot write the program's configuration\n");
            return false;
        }
        SettingsStore& settings = SettingsManager::defaults();
        settings.setString(UserManager::TokenKey, QStringLiteral("token-1"));
        settings.setString(UserManager::PhoneKey, QStringLiteral("13800000000"));
        settings.setString(QStringLiteral("/vorlin/hotkey/start"), QStringLiteral("right_control"));
        settings.setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
        settings.setBool(QStringLiteral("/vorlin/tutorial/disabled"), true);
        settings.setString(QStringLiteral("/vorlin/local_asr/enabled"), QStringLiteral("false"));
        RestMemoryDictations::prepare(settings, m_server);
        return true;
    }

    bool start()
    {
        m_program.setStandardOutputFile(m_home + QStringLiteral("/program.out"));
        m_program.setStandardErrorFile(m_home + QStringLiteral("/program.err"));
        m_pageFifo = m_home + QStringLiteral("/pages");
        if (::mkfifo(QFile::encodeName(m_pageFifo).constData(), 0600) != 0) {
            std::fprintf(stderr, "cannot make the page FIFO\n");
            return false;
        }
        startTrustingFolder(m_program, m_certificates, m_pageFifo);
        if (!m_program.waitForStarted(TestEnvironment::PatienceMs)) {
            std::fprintf(stderr, "the program does not start\n");
            return false;
        }
        std::printf("program %s (pid %lld)\n", VORLIN_PROGRAM, pid());
        return true;
    }

    // Lets start-up work, uploads and freed pages finish.
    void settle() { spin(8s); }

    // With `since`, also how far the memory is from that moment's.
    Memory report(const QString& moment, std::optional<Memory> since = std::nullopt)
    {
        const Memory memory = memoryOf(pid());
        std::printf("%-40s resident %6.1f MB  private (Pss_Anon) %5.1f MB", qPrintable(moment + QLatin1Char(':')),
                    memory.residentMB, memory.privateMB);
        if (since)
            std::printf("  (%+.1f / %+.1f MB since start-up)", memory.residentMB - since->residentMB,
                        memory.privateMB - since->privateMB);
        if (const int processes = webViewProcessesUnder(pid()))
            std::printf("  (%d web view processes)", processes);
        std::printf("\n");
        if (qEnvironmentVariableIsSet("RESTMEMORY_MAPPINGS"))
            std::printf("%s\n", qPrintable(largestMappings(pid(), 12)));
        return memory;
    }

    // A second copy asks the first to show its main window.
    void showMainWindowAgain()
    {
        QProcess second;
        second.setStandardOutputFile(QProcess::nullDevice());
        second.setStandardErrorFile(QProcess::nullDevice());
        startTrustingFolder(second, m_certificates);
        second.waitForFinished(TestEnvironment::PatienceMs);
        if (!poll([&] { return mainWindowShown(pid()); }))
            std::printf("  the main window did not show again\n");
    }

    // The main window shows again; then each page tab is pressed.
    void visitEveryPage()
    {
        showMainWindowAgain();
        QList<AccessibilityElement> tabs;
        poll([&] { return !(tabs = pageTabsOf(pid())).isEmpty(); });
        QStringList visited;
        for (const AccessibilityElement& tab : tabs) {
            if (press(tab))
                visited.append(attributeOf(tab, QStringLiteral("AXTitle")));
            spin(3s);
        }
        std::printf("  pages shown: %s\n", qPrintable(visited.join(QStringLiteral("、"))));
        closeMainWindow(pid());
    }

    // The main window shows again with the pages that no row reaches, as code selects them: the
    // real-time test and the recording history, whose web engine is left to start.
    void visitPagesWithoutRows()
    {
        showMainWindowAgain();
        QStringList visited;
        for (const MenuItem page : {MenuItem::Testing, MenuItem::RecordingHistory}) {
            if (selectPage(page))
                visited.append(QString::fromLatin1(QMetaEnum::fromType<MenuItem>().valueToKey(int(page))));
            // The web view program, then the web engine's processes below it.
            if (page == MenuItem::RecordingHistory && !poll([&] { return webViewProcessesUnder(pid()) > 1; }))
                std::printf("  the history page's web engine did not start\n");
            spin(5s);
        }
        std::printf("  pages shown: %s\n", qPrintable(visited.join(QStringLiteral("、"))));
        closeMainWindow(pid());
    }

    // Selects the page in the shown main window through the preloaded page selector.
    bool selectPage(MenuItem page)
    {
        QFile fifo(m_pageFifo);
        const QByteArray line = QByteArray::number(int(page)) + '\n';
        return fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && fifo.write(line) == line.size();
    }

    // The tutorial from the dashboard's button, skipped once its card is in; then the main window
    // is closed.
    void showTutorial()
    {
        showMainWindowAgain();
        QList<AccessibilityElement> buttons;
        const QString skip = QStringLiteral("跳过");
        const char* failure = nullptr;
        if (!poll([&] { return !(buttons = buttonsNamed(pid(), QStringLiteral("查看使用教程"))).isEmpty(); })
            || !click(buttons.first())) {
            failure = "the dashboard's tutorial button was not pressed";
        } else if (!poll([&] { return !(buttons = buttonsNamed(pid(), skip)).isEmpty(); })) {
            failure = "the tutorial did not show";
        } else {
            spin(3s);
            if (!click(buttons.first()) || !poll([&] { return buttonsNamed(pid(), skip).isEmpty(); }))
                failure = "the tutorial did not close";
        }
        if (failure) {
            std::printf("  %s; the program's home is kept: %s\n", failure, qPrintable(m_home));
            m_keepHome = true;
        }
        closeMainWindow(pid());
    }

    // The dictations (RestMemoryDictations), with the memory reported after every hundred.
    int dictate()
    {
        const RestMemoryDictations::Rig rig{
            .engine = m_engine,
            .server = m_server,
            .poll = poll,
            .showMainWindow = [&] { showMainWindowAgain(); },
            .closeMainWindow = [&] { closeMainWindow(pid()); },
            .elements = [&](const auto& matches) { return elementsOf(pid(), matches); },
            .click = click,
            .everyHundred = [&](int completed) {
                settle();
                report(QStringLiteral("after %1 dictations").arg(completed));
            },
            .failed = [&](const QString& why) {
                std::printf("  a dictation did not complete (%s); the program's home is kept: %s\n", qPrintable(why),
                            qPrintable(m_home));
                m_keepHome = true;
            },
        };
        return RestMemoryDictations::run(rig, m_dictations);
    }

    void measureCpuAtRest(const QString& moment)
    {
        const auto before = threadCpuOf(pid());
        const qint64 wakeUps = mainThreadWakeUpsOf(pid());
        const auto threadsBefore = threadWakeUpsOf(pid());
        spin(30s);
        const double percent = cpuPercentBetween(before, threadCpuOf(pid()), 30);
        const qint64 mainWakeUps = mainThreadWakeUpsOf(pid()) - wakeUps;
        std::printf("CPU at rest %s (30 s, window closed): %.3f %% of a core, %lld main-thread wake-ups\n",
                    qPrintable(moment), percent, mainWakeUps);
        const qint64 allWakeUps = printWakeUpsBetween(threadsBefore, threadWakeUpsOf(pid()));
        std::printf("  wake-ups of all threads at rest %s: %lld\n", qPrintable(moment), allWakeUps);
    }

    // 2,000 keys typed through XTest while another client's window has the focus.
    void measureCpuWhileTyping()
    {
        typeIntoAnotherWindow(XTestInput::Source::XTestDevices, "through XTest", [](XTestInput& keys, int letter, int) {
            keys.tap(letter);
        }, [](int i) {
            if (i % 20 == 19)
                spin(100ms); // about 200 keys a second
        });
    }

    // 2,000 keys at a typist's pace (ten a second, each held 40 ms) on the server's own keyboard,
    // with a Shift now and then, as a user types into another application. One device, as one
    // keyboard is: the server switches the keymap once, from the XTest keyboard's, at the first key.
    void measureCpuWhileTypistTypes()
    {
        typeIntoAnotherWindow(XTestInput::Source::UserDevices, "at a typist's pace", [](XTestInput& keys, int letter, int i) {
            const int shift = keys.keycode(XK_Shift_L);
            if (i % 50 == 0)
                keys.key(shift, true);
            keys.key(letter, true);
            spin(40ms);
            keys.key(letter, false);
            if (i % 50 == 0)
                keys.key(shift, false);
        }, [](int) { spin(60ms); });
    }

    void typeIntoAnotherWindow(XTestInput::Source source, const char* how,
                               const std::function<void(XTestInput&, int letter, int i)>& type,
                               const std::function<void(int i)>& pause)
    {
        XTestInput keys(source);
        const X11Connection& x = m_x;
        const xcb_window_t window = xcb_generate_id(x.get());
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, window, x.root(), 0, 0, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(x.get(), window);
        xcb_set_input_focus(x.get(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(x.get());
        spin(2s);
        const int letter = keys.keycode(XK_a);
        const auto before = threadCpuOf(pid());
        const qint64 wakeUps = mainThreadWakeUpsOf(pid());
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < 2000; ++i) {
            type(keys, letter, i);
            pause(i);
        }
        spin(1s);
        const double seconds = double(elapsed.elapsed()) / 1000;
        const double percent = cpuPercentBetween(before, threadCpuOf(pid()), seconds);
        std::printf("CPU while typing 2,000 keys into another window %s (%.1f s): %.2f %% of a core, %lld "
                    "main-thread wake-ups\n",
                    how, seconds, percent, mainThreadWakeUpsOf(pid()) - wakeUps);
        xcb_destroy_window(x.get(), window);
        xcb_flush(x.get());
        settle();
        report(QStringLiteral("after typing %1").arg(QLatin1String(how)));
    }

    QString m_home;
    int m_dictations;
    bool m_keepHome = false;
    X11Connection m_x;
    QString m_certificates;
    QString m_pageFifo;
    FakeRealtimeEngine m_engine{kSecretKey};
    // Over TLS as the real API is, so that TLS is set up at start-up (signed in, the program
    // fetches its user) as it is for a user, not at the first dictation.
    FakeApiServer m_server{QStringLiteral("/api/v1/"), serverTls()};
    QProcess m_program;
};

} // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is taken
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vorlin-restmemory-home-XXXXXX"));
    usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    const int dictations = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    Bench bench(home.path(), dictations);
    const int status = bench.run();
    home.setAutoRemove(!bench.keepsHome());
    return status;
}
