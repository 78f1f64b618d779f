#pragma once

#include <QIcon>
#include <QString>

#include <optional>

// An application with a window on the desktop, identified the way every part of the system
// names applications: bundleIdentifier is the XDG desktop-entry id of its window (matched by
// StartupWMClass, then by file name), else the window's WM_CLASS class; localizedName is the
// entry's localised Name, else that class; icon is the entry's Icon from the theme, else the
// window's own icon.
struct RunningApplication {
    QString bundleIdentifier;
    QString localizedName;   // may be empty
    qint64 processIdentifier = 0; // 0 when the window does not say
    QIcon icon;              // null when there is none
};

// The desktop's applications. GUI thread.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The application of the active window; nothing without one (or without a display).
    virtual std::optional<RunningApplication> frontmostApplication() = 0;

    // The X11 implementation: the root window's _NET_ACTIVE_WINDOW, then the window's WM_CLASS,
    // _NET_WM_PID and _NET_WM_ICON, with the desktop entries of the XDG data folders.
    static Workspace& shared();
};
