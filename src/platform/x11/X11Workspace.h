#pragma once

#include "platform/x11/Workspace.h"

#include <memory>

class X11RootWatcher;

// Workspace on X11 through its own xcb connection per question (errors are replies, so a
// vanished window is simply no answer); the notifications come from a connection of their own
// that watches the root window's properties.
class X11Workspace : public Workspace {
public:
    X11Workspace();
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<quint32> activeWindowId() override;
    std::optional<RunningApplication> currentApplication() override;
    QList<RunningApplication> runningApplications() override;
    NotificationCenter& notificationCenter() override;

private:
    std::unique_ptr<NotificationCenter> m_notificationCenter;
    std::unique_ptr<X11RootWatcher> m_watcher; // from the first notificationCenter() on
};
