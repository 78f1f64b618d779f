#pragma once

#include <memory>

class QQuickView;

// The real-time recognition test page in a window of its own, with its own view model.
namespace RealtimeTestWindow {

// The window with the page loaded, not shown yet; the page follows the window's size. Main thread.
std::unique_ptr<QQuickView> create();

} // namespace RealtimeTestWindow
