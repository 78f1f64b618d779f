/*
 * Describes the application behind the active X11 window by asking the X server for window
 * properties and then looking for a matching desktop entry. Each question opens a Connection and
 * closes it on return, so no X state is kept between calls. The window's class fills the names
 * first, a matching entry replaces them, and the window's own icon is fetched only if the entry
 * gave none.
 */
#include "X11Workspace.h"

#include "platform/DesktopEntry.h"
#include "platform/ThemeIcon.h"

#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPixmap>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;

    Connection()
    {
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        // xcb_connect() returns an object even when it fails, so the destructor must still
        // disconnect it. Returning here leaves root at XCB_NONE, which is what ok() tests.
        if (xcb_connection_has_error(connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Steps to the screen that the display string names: ":0.1" skips one. rem reaches 0 if
        // the list is shorter, and root then stays unset.
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            root = screens.data->root;
    }
    ~Connection() { xcb_disconnect(connection); }

    bool ok() const { return root != XCB_NONE; }

    xcb_atom_t atom(const char* name) const
    {
        // The 1 means "only if it exists": asking for a name that no client has interned creates
        // no atom and yields XCB_ATOM_NONE, for which property() returns at once.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The property's bytes; empty when the window or property is missing or of another type.
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t maxLongs = 1 << 20) const
    {
        if (property == XCB_ATOM_NONE)
            return {};
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, maxLongs),
                                   nullptr),
            &std::free);
        if (!reply || reply->type != type)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()) * (reply->format / 8));
    }
};

template <typename T>
std::optional<T> first(const QByteArray& bytes)
{
    // Too few bytes, as from a missing property, become no value. The copy by memcpy avoids
    // reading a T through a pointer that may not be aligned for it.
    if (bytes.size() < qsizetype(sizeof(T)))
        return std::nullopt;
    T value;
    std::memcpy(&value, bytes.constData(), sizeof(T));
    return value;
}

// _NET_WM_ICON: repeated (width, height, width×height ARGB pixels) as 32-bit items; the largest.
QIcon windowIcon(const QByteArray& bytes)
{
    const auto* items = reinterpret_cast<const uint32_t*>(bytes.constData());
    const qsizetype count = bytes.size() / qsizetype(sizeof(uint32_t));
    QImage best;
    for (qsizetype at = 0; at + 2 <= count;) {
        const qint64 width = items[at];
        const qint64 height = items[at + 1];
        // The pixels must fit in what is left: a 2×2 icon takes 2 + 4 = 6 items, so with count 6
        // it is accepted and the loop ends at 6. A bad header ends the search, since the next
        // icon's start depends on this one's size; icons found before it still count.
        if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || at + 2 + width * height > count)
            break;
        // Strictly larger, so the first of several equally large icons is kept.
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

QIcon entryIcon(const QString& icon)
{
    // An entry's icon is either a file path or a theme name. A missing file gives a null icon,
    // which lets the window's own icon step in.
    if (QFileInfo(icon).isAbsolute())
        return QFileInfo::exists(icon) ? QIcon(icon) : QIcon();
    return ThemeIcon::named(icon);
}

} // namespace

Workspace& Workspace::shared()
{
    static X11Workspace workspace;
    return workspace;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    const Connection x;
    if (!x.ok())
        return std::nullopt;
    const auto window = first<xcb_window_t>(x.property(x.root, x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
    if (!window || *window == XCB_NONE)
        return std::nullopt;

    // A window that has gone since it was made active answers nothing.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(x.connection, xcb_get_window_attributes(x.connection, *window), nullptr),
        &std::free);
    if (!attributes)
        return std::nullopt;

    // WM_CLASS: the instance and the class (Latin-1), each ending in a zero byte.
    const QList<QByteArray> parts = x.property(*window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty part. A missing property splits
    // into one empty part, so both names end up empty.
    const QString instance = parts.size() > 0 ? QString::fromLatin1(parts[0]) : QString();
    const QString className = parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();

    RunningApplication application{
        .bundleIdentifier = className,
        .localizedName = className,
        .processIdentifier = first<uint32_t>(x.property(*window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)).value_or(0),
    };
    if (const auto entry = DesktopEntry::matching(DesktopEntry::all(QLocale::system().name()), className, instance)) {
        application.bundleIdentifier = entry->id;
        application.localizedName = entry->name;
        application.icon = entryIcon(entry->icon);
    }
    if (application.icon.isNull())
        application.icon = windowIcon(x.property(*window, x.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL));
    return application;
}
