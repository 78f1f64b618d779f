#pragma once

#include <QSize>

#include <memory>

class QQuickView;

// The main window: a window of its own showing a new ContentView with a new model, titled with
// the product's name, never smaller than the sidebar beside an onboarding sheet.
namespace MainWindowHost {

inline constexpr QSize MinimumSize{250 + 700, 550};
inline constexpr QSize PreferredSize{1100, 760};

// Shows a new main window, sized to fit its screen. Main thread.
std::unique_ptr<QQuickView> open();

} // namespace MainWindowHost
