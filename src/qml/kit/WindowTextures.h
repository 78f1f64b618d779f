#pragma once

class QQuickWindow;

// The software renderer's windows share one render context, which keeps the textures of a
// destroyed window's images until it next draws a frame, of whichever window: the idle overlay
// may not draw one for hours, and the textures, their images and the freed pages around them stay
// resident. Main thread only.
namespace WindowTextures {

// Once the window is destroyed, every other shown Qt Quick window draws a frame, in which the
// context deletes what the window's images left.
void releaseWhenDestroyed(QQuickWindow& window);

} // namespace WindowTextures
