#pragma once

#include <QIcon>
#include <QMetaType>
#include <QList>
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
    QString windowClass;     // the class of the window's WM_CLASS; may be empty
};

Q_DECLARE_METATYPE(RunningApplication)

class NotificationCenter;

// The desktop's applications. GUI thread.
class Workspace {
public:
    // Posted on notificationCenter() when another window becomes the active one; userInfo holds
    // its RunningApplication under applicationKey (absent when no window is active).
    static inline const QString didActivateApplicationNotification = QStringLiteral("WorkspaceDidActivateApplication");
    static inline const QString applicationKey = QStringLiteral("application");
    // Posted on notificationCenter() when the desktop switches to another workspace.
    static inline const QString activeSpaceDidChangeNotification = QStringLiteral("WorkspaceActiveSpaceDidChange");

    virtual ~Workspace() = default;

    // The application of the active window; nothing without one (or without a display).
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The active window itself (its X window id), which tells two windows of one application
    // apart; nothing without one, and nothing from a workspace that cannot tell (the default).
    virtual std::optional<quint32> activeWindowId();
    // This process's application, as its own windows name it; nothing before it has a window.
    virtual std::optional<RunningApplication> currentApplication() = 0;
    // Where the workspace's notifications are posted, on the main thread. The first call starts
    // watching the desktop.
    virtual NotificationCenter& notificationCenter() = 0;

    // One entry per window the window manager lists, in its order, so an application with two
    // windows appears twice (a window listed twice counts once; a list of any length gives at
    // most a few hundred entries). Only applications with a window are seen: a process without one
    // (an agent, a helper) is invisible, while every window that names its class is listed, this
    // program's own included. A window without WM_CLASS names no application and is left out.
    // Empty without a display or a window manager's list.
    virtual QList<RunningApplication> runningApplications() = 0;

    // Starts the desktop's own accessibility settings (AccessibilitySettingsCommand) and returns
    // at once; false, and nothing started, on a desktop without a known one.
    virtual bool openAccessibilitySettings();

    // The X11 implementation: the root window's _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST, then each
    // window's WM_CLASS, _NET_WM_PID and _NET_WM_ICON, with the desktop entries of the XDG data
    // folders; its notifications follow the root window's _NET_ACTIVE_WINDOW and
    // _NET_CURRENT_DESKTOP.
    static Workspace& shared();
};
