#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QWindow;

// Where the main window's content comes from. The main-window pages register a factory that
// makes a window showing their root view (main.cpp installs it; until the main window exists it
// is the real-time test page); the host dresses that window as the application's main window.
// Main thread.
namespace MainWindowHost {

using ContentFactory = std::function<std::unique_ptr<QWindow>()>;

inline const QString Identity = QStringLiteral("MainWindow"); // objectName and WM_WINDOW_ROLE
inline const QString Title = QStringLiteral("Vorlin");
inline constexpr QSize ContentSize{1120, 860};
// The most of its screen's available area the window takes when it opens.
inline constexpr double ScreenShare = 0.9;

// Replaces the factory; before the first main window is made.
void setContentFactory(ContentFactory factory);

// A new main window from the factory (an empty window without one), not shown yet: at the size
// the user last left it (WindowSizeMemory), else ContentSize, but at most ScreenShare of its
// screen's available area and at least the window's minimum (which gives way to that share too);
// titled "Vorlin", identified as "MainWindow", centred on its screen.
std::unique_ptr<QWindow> makeMainWindow();

} // namespace MainWindowHost
