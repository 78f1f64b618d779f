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
inline constexpr QSize ContentSize{800, 600};

// Replaces the factory; before the first main window is made.
void setContentFactory(ContentFactory factory);

// A new main window from the factory (an empty window without one), not shown yet: 800 × 600
// (less where the screen is smaller), titled "Vorlin", identified as "MainWindow", centred on its
// screen.
std::unique_ptr<QWindow> makeMainWindow();

} // namespace MainWindowHost
