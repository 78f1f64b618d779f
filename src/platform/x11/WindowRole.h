#pragma once

#include <QString>

class QWindow;

// The X11 window role (WM_WINDOW_ROLE), by which window managers and other programs tell an
// application's windows apart across runs. GUI thread; nothing outside an X11 session.
namespace WindowRole {

// Creates the native window when needed.
void set(QWindow& window, const QString& role);
// The role the server holds for that X window; empty when it has none.
QString of(unsigned long windowId);

} // namespace WindowRole
