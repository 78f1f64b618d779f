#pragma once

#include <QProcess>

// Openbox as a child of the test, on the test environment's X server, for tests that need a
// window manager: an active window, keyboard focus, stacking of managed windows. The constructor
// waits until it manages the screen; the destructor stops it. Tests that run one take the
// "x11_input" resource lock: the X server is shared.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // It started and manages the screen.
    bool isRunning() const { return m_running; }

private:
    QProcess m_process;
    bool m_running = false;
};
