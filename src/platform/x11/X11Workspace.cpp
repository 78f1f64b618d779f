#include "X11Workspace.h"

#include "base/NotificationCenter.h"
#include "platform/system/DesktopEntryCatalog.h"
#include "platform/system/DesktopEntryIcon.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Events.h"
#include "platform/x11/X11RootWatcher.h"
#include "platform/x11/XcbOwned.h"

#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// _NET_WM_ICON: repeated (width, height, width×height ARGB pixels) as 32-bit items; the largest.
QIcon windowIcon(const QByteArray& bytes)
{
    const auto* items = reinterpret_cast<const uint32_t*>(bytes.constData());
    const qsizetype count = bytes.size() / qsizetype(sizeof(uint32_t));
    QImage best;
    for (qsizetype at = 0; at + 2 <= count;) {
        const qint64 width = items[at];
        const qint64 height = items[at + 1];
        if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || at + 2 + width * height > count)
            break;
        if (width * height > qint64(best.width()) * best.height()) {
            QImage image(int(width), int(height), QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, items[at + 2 + y * width + x]);
            }
            best = image;
        }
        at += 2 + width * height;
    }
    return best.isNull() ? QIcon() : QIcon(QPixmap::fromImage(best));
}

// The application of one top-level window, named through the given desktop entries; nothing
// when the window has gone.
std::optional<RunningApplication> applicationOfWindow(const X11Connection& x, xcb_window_t window,
                                                      const QList<DesktopEntry>& entries, bool withIcon)
{
    const auto attributes =
        xcbOwned(xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
    if (!attributes)
        return std::nullopt;

    // WM_CLASS: the instance and the class (Latin-1), each ending in a zero byte.
    const QList<QByteArray> parts = x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    const QString instance = parts.size() > 0 ? QString::fromLatin1(parts[0]) : QString();
    const QString className = parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();

    RunningApplication application{
        .bundleIdentifier = className,
        .localizedName = className,
        .processIdentifier = X11Connection::first<uint32_t>(x.property(window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)).value_or(0),
        .windowClass = className,
    };
    if (const auto entry = DesktopEntry::matching(entries, className, instance)) {
        application.bundleIdentifier = entry->id;
        application.localizedName = entry->name;
        if (withIcon)
            application.icon = DesktopEntryIcon::load(entry->icon);
    }
    if (withIcon && application.icon.isNull())
        application.icon = windowIcon(x.property(window, x.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL));
    return application;
}

// The root window's _NET_ACTIVE_WINDOW; nothing when it names none.
std::optional<xcb_window_t> activeWindow(const X11Connection& x)
{
    const auto window = X11Connection::first<xcb_window_t>(x.property(x.root(), x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
    if (!window || *window == XCB_NONE)
        return std::nullopt;
    return window;
}

} // namespace

Workspace& Workspace::shared()
{
    static X11Workspace workspace;
    return workspace;
}

X11Workspace::X11Workspace(Icons icons)
    : m_icons(icons)
    , m_entries(std::make_unique<DesktopEntryCatalog>())
    , m_notificationCenter(std::make_unique<NotificationCenter>())
{
}

X11Workspace::~X11Workspace() = default;

const X11Connection* X11Workspace::connection()
{
    if (!m_x || !m_x->ok() || xcb_connection_has_error(m_x->get()))
        m_x = std::make_unique<X11Connection>();
    if (!m_x->ok())
        return nullptr;
    // Nothing is selected here, yet every client gets each keymap change's MappingNotify, which
    // the earlier questions' replies brought into the queue: dropped, or it grows for good.
    X11Events::takeAll(m_x->get(), [](const xcb_generic_event_t&) {});
    return m_x.get();
}

QList<DesktopEntry> X11Workspace::desktopEntries()
{
    return m_entries->entries(QLocale::system().name());
}

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    const X11Connection* x = connection();
    if (!x)
        return std::nullopt;
    const std::optional<xcb_window_t> window = activeWindow(*x);
    if (!window)
        return std::nullopt;
    // A window that has gone since it was made active answers nothing.
    return applicationOfWindow(*x, *window, desktopEntries(), m_icons != Icons::Skipped);
}

std::optional<quint32> X11Workspace::activeWindowId()
{
    const X11Connection* x = connection();
    if (!x)
        return std::nullopt;
    return activeWindow(*x);
}

std::optional<RunningApplication> X11Workspace::currentApplication()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    const X11Connection* x = connection();
    if (!x)
        return std::nullopt;
    // Every window of the process carries the same WM_CLASS and process id.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->handle())
            return applicationOfWindow(*x, xcb_window_t(window->winId()), desktopEntries(), m_icons != Icons::Skipped);
    }
    return std::nullopt;
}

QList<RunningApplication> X11Workspace::runningApplications()
{
    const X11Connection* connected = connection();
    if (!connected)
        return {};
    const X11Connection& x = *connected;
    // Any client may write the list: it is read only so far, and each window is looked up once.
    const QByteArray list = x.property(x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, MaxListedWindows);
    const QList<DesktopEntry> entries = desktopEntries(); // one reading for every window
    QList<RunningApplication> applications;
    QSet<xcb_window_t> seen;
    for (qsizetype at = 0; at + qsizetype(sizeof(xcb_window_t)) <= list.size() && seen.size() < MaxWindows;
         at += sizeof(xcb_window_t)) {
        xcb_window_t window;
        std::memcpy(&window, list.constData() + at, sizeof window);
        if (seen.contains(window))
            continue;
        seen.insert(window);
        // Without WM_CLASS a window names no application.
        auto application = applicationOfWindow(x, window, entries, m_icons != Icons::Skipped);
        if (application && !application->bundleIdentifier.isEmpty())
            applications.append(std::move(*application));
    }
    return applications;
}

NotificationCenter& X11Workspace::notificationCenter()
{
    if (!m_watcher) {
        m_watcher = std::make_unique<X11RootWatcher>(X11RootWatcher::Handlers{
            .activeWindowChanged =
                [this] {
                    QVariantMap userInfo;
                    if (const std::optional<RunningApplication> application = frontmostApplication())
                        userInfo.insert(applicationKey, QVariant::fromValue(*application));
                    m_notificationCenter->post(didActivateApplicationNotification, userInfo);
                },
            .currentDesktopChanged = [this] { m_notificationCenter->post(activeSpaceDidChangeNotification); },
        });
    }
    return *m_notificationCenter;
}
