#pragma once

#include "base/NotificationCenter.h"
#include "platform/x11/Workspace.h"

// A workspace whose applications a test sets and whose notifications it posts itself.
class FakeWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    std::optional<quint32> activeWindowId() override { return activeWindow; }
    std::optional<RunningApplication> currentApplication() override { return current; }
    QList<RunningApplication> runningApplications() override { return running; }
    NotificationCenter& notificationCenter() override { return center; }

    // Posts the activation of an application, as the desktop does when its window becomes active.
    void activate(const RunningApplication& application)
    {
        frontmost = application;
        center.post(didActivateApplicationNotification, {{applicationKey, QVariant::fromValue(application)}});
    }
    void switchSpace() { center.post(activeSpaceDidChangeNotification); }

    std::optional<RunningApplication> frontmost;
    std::optional<quint32> activeWindow;
    std::optional<RunningApplication> current;
    QList<RunningApplication> running;
    NotificationCenter center;
};
