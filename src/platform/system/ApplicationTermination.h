#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// The moment the application is about to end, however that comes: the event loop's end (the
// status menu's quit), the end of the desktop session (the session manager asks to commit data),
// or SIGTERM, SIGINT or SIGHUP (each unless it was ignored, as under nohup), which then quit the
// event loop. Each of them runs the one callback on the main thread, so it may run more than once
// (a session's end, then the loop's): it must do nothing the second time. The signal handler only
// writes to a pipe that the event loop watches; a second signal of the same kind ends the process
// at once, as if none were handled.
//
// One instance per process, made on the main thread once the application object exists; it gives
// the signals back their earlier handling when destroyed.
class ApplicationTermination : public QObject {
public:
    explicit ApplicationTermination(std::function<void()> willTerminate, QObject* parent = nullptr);
    ~ApplicationTermination() override;

private:
    void signalReceived();

    std::function<void()> m_willTerminate;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
