#pragma once

#include <QSize>

#include <memory>

class QQuickView;

// The main window's content for the shell's window host: a window showing a new ContentView
// with a new model, never smaller than the sidebar beside a narrow page (the sheets fit inside it
// and scroll what they cannot show), so it fits a 960 × 540 screen.
namespace MainWindowContent {

inline constexpr QSize MinimumSize{760, 500};

// The window with the content loaded, not shown yet; the content follows the window's size.
// Main thread.
std::unique_ptr<QQuickView> create();

} // namespace MainWindowContent
