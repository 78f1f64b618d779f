#pragma once

#include "platform/input/InputMonitor.h"

#include <QObject>

#include <functional>
#include <optional>

class ScreenLockPolicy;

// The middle mouse button as a hold-to-talk trigger: its press runs mouseDownHandler, its release
// mouseUpHandler (only after its press ran), whichever window it is pressed in (ours still gets
// the click). Callers set the handlers, then start; stopping drops them.
//
// While the screen is locked (ScreenLockPolicy, asked before a press runs) the button does
// nothing; a press under way when the lock starts runs mouseCancelHandler in place of its release.
//
// Threads: starting and stopping re-schedule themselves on the main queue when called from
// another thread (and return at once); everything else, the handlers included, is main thread.
class MouseMiddleTriggerManager : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    struct Options {
        InputMonitor* monitor = nullptr; // not owned
        ScreenLockPolicy* lockPolicy = nullptr; // not owned; none: never locked
    };

    // On the process's monitor and screen lock; created on first use, on the main thread.
    static MouseMiddleTriggerManager& shared();

    explicit MouseMiddleTriggerManager(Options options, QObject* parent = nullptr);
    ~MouseMiddleTriggerManager() override;

    void setMouseDownHandler(Handler handler) { m_mouseDownHandler = std::move(handler); }
    void setMouseUpHandler(Handler handler) { m_mouseUpHandler = std::move(handler); }
    void setMouseCancelHandler(Handler handler) { m_mouseCancelHandler = std::move(handler); }
    bool isMonitoring() const { return m_isMonitoring; }

    // Installs the monitor unless it is installed.
    void startMonitoring();
    // Only while monitoring: removes the monitor and drops the handlers.
    void stopMonitoring();

private:
    // Off the main thread: runs the member there later and answers true.
    bool deferToMain(void (MouseMiddleTriggerManager::*method)());
    void handleMouseEvent(const InputMonitor::MouseEvent& event);
    void screenLockChanged(bool locked);
    void setPressed(bool pressed);

    Options m_options;
    Handler m_mouseDownHandler;
    Handler m_mouseUpHandler;
    Handler m_mouseCancelHandler;
    std::optional<InputMonitor::MonitorId> m_mouseMonitor;
    bool m_isMonitoring = false;
    bool m_isPressed = false; // a press whose handler ran, not yet released
};
