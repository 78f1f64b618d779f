#pragma once

#include "platform/input/InputMonitor.h"

#include <QObject>

#include <functional>
#include <optional>

class ScreenLock;

// The middle mouse button as a hold-to-talk trigger: its press runs mouseDownHandler, its release
// mouseUpHandler, whichever window it is pressed in (ours still gets the click). Callers set the
// handlers, then start; stopping drops both handlers.
//
// While the screen is locked the button does nothing; a press under way when the lock starts is
// released then.
//
// Threads: starting and stopping re-schedule themselves on the main queue when called from
// another thread (and return at once); everything else, the handlers included, is main thread.
class MouseMiddleTriggerManager : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    struct Options {
        InputMonitor* monitor = nullptr; // not owned
        ScreenLock* screenLock = nullptr; // not owned; none: never locked
    };

    // On the process's monitor and screen lock; created on first use, on the main thread.
    static MouseMiddleTriggerManager& shared();

    explicit MouseMiddleTriggerManager(Options options, QObject* parent = nullptr);
    ~MouseMiddleTriggerManager() override;

    void setMouseDownHandler(Handler handler) { m_mouseDownHandler = std::move(handler); }
    void setMouseUpHandler(Handler handler) { m_mouseUpHandler = std::move(handler); }
    bool isMonitoring() const { return m_isMonitoring; }

    // Installs the monitor unless it is installed.
    void startMonitoring();
    // Only while monitoring: removes the monitor and drops both handlers.
    void stopMonitoring();

private:
    // Off the main thread: runs the member there later and answers true.
    bool deferToMain(void (MouseMiddleTriggerManager::*method)());
    void handleMouseEvent(const InputMonitor::MouseEvent& event);
    void screenLockChanged(bool locked);

    Options m_options;
    Handler m_mouseDownHandler;
    Handler m_mouseUpHandler;
    std::optional<InputMonitor::MonitorId> m_mouseMonitor;
    bool m_isMonitoring = false;
    bool m_isPressed = false; // a press whose handler ran, not yet released
};
