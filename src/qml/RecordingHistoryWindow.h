#pragma once

#include <memory>

class QQuickView;

// The recording-history page in a window of its own, until the main window hosts the page.
namespace RecordingHistoryWindow {

// Shows the window, sized to fit its screen; the page makes its own view model on the shared
// long-recording manager. Main thread; Qt WebEngine must have been initialised.
std::unique_ptr<QQuickView> open();

} // namespace RecordingHistoryWindow
