/*
 * Writes window and root properties over one xcb connection, looking up atoms by name and ending
 * each change with a round trip. The constructor finds the root window that the window and
 * property calls need, so check connected() before using them. The setters for root properties
 * also raise a flag, and the destructor undoes what was flagged, since root properties outlive the
 * connection while windows do not.
 */
#include "X11TestWindows.h"

#include "platform/x11/X11Connection.h"

#include <cstdlib>
#include <cstring>

X11TestWindows::X11TestWindows() : m_x(X11Connection::open(nullptr))
{
    // The setup must not be read after a failed connection: m_root then keeps XCB_NONE, which
    // connected() tests. The root is the first screen's.
    if (!xcb_connection_has_error(m_x))
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
}

X11TestWindows::~X11TestWindows()
{
    if (connected()) {
        if (m_setActive)
            setActiveWindow(XCB_NONE);
        if (m_setClientList)
            removeClientList();
        if (m_setCurrentDesktop) {
            xcb_delete_property(m_x, m_root, atom("_NET_CURRENT_DESKTOP"));
            sync();
        }
    }
    // xcb_disconnect() does not flush, so the clean-up above must have been synced by now.
    xcb_disconnect(m_x);
}

bool X11TestWindows::connected() const
{
    return m_root != XCB_NONE;
}

xcb_atom_t X11TestWindows::atom(const char* name)
{
    // The 0 has the server create the atom if needed, so a name no client has used yet works too.
    // Without a reply the result is XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void X11TestWindows::sync()
{
    // The server handles one connection's requests in order, so this reply means the earlier ones
    // were handled, though not that they succeeded.
    std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); // a round trip: applied
}

xcb_window_t X11TestWindows::bareWindow()
{
    const xcb_window_t id = xcb_generate_id(m_x);
    xcb_create_window(m_x, XCB_COPY_FROM_PARENT, id, m_root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    sync();
    return id;
}

xcb_window_t X11TestWindows::window(const QByteArray& instance, const QByteArray& className, uint32_t pid,
                                    const std::vector<uint32_t>& icon)
{
    const xcb_window_t id = bareWindow();
    // WM_CLASS is two strings, each ended by a zero byte: "term" and "Term" give 4 + 1 + 4 + 1 =
    // 10 bytes.
    const QByteArray wmClass = instance + '\0' + className + '\0';
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (!icon.empty()) {
        xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                            uint32_t(icon.size()), icon.data());
    }
    sync();
    return id;
}

void X11TestWindows::destroy(xcb_window_t window)
{
    xcb_destroy_window(m_x, window);
    sync();
}

xcb_window_t X11TestWindows::topPanel(uint16_t height)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
    const xcb_window_t id = xcb_generate_id(m_x);
    xcb_create_window(m_x, XCB_COPY_FROM_PARENT, id, m_root, 0, 0, screen->width_in_pixels, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then the start and end of each edge's stretch: the whole top.
    const uint32_t strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, uint32_t(screen->width_in_pixels - 1), 0, 0};
    // On a screen 1920 wide with a height of 30, item 2 is 30, item 8 is 0 and item 9 is 1919, the
    // last column.
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
    // _NET_WM_STRUT is just the first four items, so the same array serves.
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    // Mapped last, so that a window manager finds the type and strut set when it first handles the
    // window.
    xcb_map_window(m_x, id);
    sync();
    return id;
}

xcb_window_t X11TestWindows::selectionOwner(const char* selection)
{
    const xcb_window_t id = bareWindow();
    xcb_set_selection_owner(m_x, id, atom(selection), XCB_CURRENT_TIME);
    sync();
    return id;
}

void X11TestWindows::setActiveWindow(xcb_window_t window)
{
    m_setActive = true;
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    sync();
}

// An empty list leaves the property in place with no items; removeClientList() takes the property
// itself away.
void X11TestWindows::setClientList(const std::vector<xcb_window_t>& windows)
{
    m_setClientList = true;
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        uint32_t(windows.size()), windows.data());
    sync();
}

void X11TestWindows::removeClientList()
{
    xcb_delete_property(m_x, m_root, atom("_NET_CLIENT_LIST"));
    sync();
}

void X11TestWindows::setCurrentDesktop(uint32_t desktop)
{
    m_setCurrentDesktop = true;
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &desktop);
    sync();
}
