/*
 * Brings several ways of ending to one callback and turns a signal into ordinary event loop work:
 * the handler writes a byte, the notifier wakes signalReceived(). The pipe and the saved handling
 * are process-wide, as a signal handler has no object to reach them through.
 */
#include "ApplicationTermination.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the event loop: [0] read there, [1] written by the handler.
int signalPipe[2] = {-1, -1};
// Each signal's handling before ours; a signal that was ignored (nohup) stays so.
struct sigaction previousActions[std::size(kSignals)];
bool handled[std::size(kSignals)] = {};

void handleSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void installHandlers()
{
    struct sigaction action {};
    action.sa_handler = &handleSignal;
    // Handled once: should the first hang, the next one ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // The first call only asks. An ignored signal stops the chain there, so handled stays
        // false and restoreHandlers() leaves it alone.
        handled[i] = ::sigaction(kSignals[i], nullptr, &previousActions[i]) == 0 && previousActions[i].sa_handler != SIG_IGN
            && ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void restoreHandlers()
{
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (std::exchange(handled[i], false))
            ::sigaction(kSignals[i], &previousActions[i], nullptr);
    }
}

} // namespace

ApplicationTermination::ApplicationTermination(std::function<void()> willTerminate, QObject* parent)
    : QObject(parent), m_willTerminate(std::move(willTerminate))
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_willTerminate(); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { m_willTerminate(); });

    // Non-blocking at both ends: a full pipe cannot stall the handler, and the draining loop ends
    // once the pipe is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default handling
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ApplicationTermination::signalReceived);
    installHandlers();
}

ApplicationTermination::~ApplicationTermination()
{
    if (!m_notifier)
        return;
    // Handlers go first, so none can write to a closed descriptor; the notifier goes before the
    // descriptor it watches.
    restoreHandlers();
    m_notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void ApplicationTermination::signalReceived()
{
    char bytes[16];
    // Bytes left unread would wake the notifier again.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    m_willTerminate();
    QCoreApplication::quit();
}
