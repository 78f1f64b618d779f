#pragma once

#include <memory>

class QQuickView;

// The real-time recognition test page in a window of its own, with its own view model.
namespace RealtimeTestWindow {

// Shows the window, sized to fit its screen. Main thread.
std::unique_ptr<QQuickView> open();

} // namespace RealtimeTestWindow
