#pragma once

class QWindow;

// The keyboard for a window of the history page's web view or of the window it shows in. The
// two belong to two programs inside one top-level window: a window manager takes that window as
// active already, and Qt does not activate a window embedded into another program's, so neither
// moves the focus between them. This moves the X input focus directly (on X only; nothing
// elsewhere).
namespace KeyboardFocus {

void give(const QWindow* window);

} // namespace KeyboardFocus
