#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <xcb/xcb.h>

// The program itself as a child of a test, on the test environment's servers.
namespace TestProgram {

// The test's environment with a home, configuration, data, cache and runtime folder of the
// program's own below `home` (made here), the X platform and the web view's sandbox off (it
// refuses to start as root inside it).
QProcessEnvironment environment(const QString& home);

struct Window {
    xcb_window_t id = XCB_NONE;
    bool mapped = false;
};

// The top-level windows that name the process in _NET_WM_PID, in stacking order.
QList<Window> topLevelWindows(qint64 pid);
// Those of them whose role is "MainWindow".
QList<Window> mainWindows(qint64 pid);

// Asks the window to close, as a window manager's close button does.
void requestClose(xcb_window_t window);

// Asks the program to leave, and kills it when it has not left within the tests' patience.
void stop(QProcess& program);

} // namespace TestProgram
