#pragma once

// Whether the desktop blends windows: a compositing manager owns the display's _NET_WM_CM_S<n>
// selection for its default screen. False without a display. Any thread; one round trip.
namespace Compositor {

bool isRunning();

} // namespace Compositor
