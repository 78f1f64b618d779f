#pragma once

#include "platform/system/DesktopEntry.h"
#include "platform/x11/Workspace.h"

#include <memory>

class DesktopEntryCatalog;
class X11Connection;
class X11RootWatcher;

// Workspace on X11 through one xcb connection of its own, made at the first question and again
// after it broke (errors are replies, so a vanished window is simply no answer), and the desktop
// entries of a DesktopEntryCatalog, read again only after they change; the notifications come
// from a connection of their own that watches the root window's properties.
class X11Workspace : public Workspace {
public:
    // Of _NET_CLIENT_LIST, at most the first MaxListedWindows items are read and the first
    // MaxWindows windows named there looked up, each once.
    static constexpr int MaxListedWindows = 16384;
    static constexpr int MaxWindows = 256;

    // Skipped: applications come without their icons, which are GUI objects: for a workspace
    // asked on a thread other than the GUI thread.
    enum class Icons { Invalid = 0, Loaded, Skipped };

    explicit X11Workspace(Icons icons = Icons::Loaded);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<quint32> activeWindowId() override;
    std::optional<RunningApplication> currentApplication() override;
    QList<RunningApplication> runningApplications() override;
    NotificationCenter& notificationCenter() override;

private:
    // The questions' connection, with the events queued on it dropped; null without a display.
    const X11Connection* connection();
    QList<DesktopEntry> desktopEntries();

    Icons m_icons;
    std::unique_ptr<X11Connection> m_x;
    std::unique_ptr<DesktopEntryCatalog> m_entries;
    std::unique_ptr<NotificationCenter> m_notificationCenter;
    std::unique_ptr<X11RootWatcher> m_watcher; // from the first notificationCenter() on
};
