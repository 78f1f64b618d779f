/*
 * Prepares the environment of a child program, finds its windows on the X server, and asks a
 * window to close or the whole program to leave. The process id of the started child leads to its
 * windows, and their ids go to requestClose(). Each X function makes an X11Connection of its own,
 * so nothing is shared between calls. A listing is a snapshot: a window in it may change or vanish
 * right after.
 */
#include "TestProgram.h"

#include "platform/x11/X11Connection.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <memory>

namespace TestProgram {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free() as the deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

QProcessEnvironment environment(const QString& home)
{
    // Starts from the test's own variables, so those not replaced below, such as DISPLAY, reach
    // the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"/.config", "/.local/share", "/.cache", "/runtime"})
        QDir().mkpath(home + QLatin1String(folder));
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return environment;
}

QList<Window> topLevelWindows(qint64 pid)
{
    QList<Window> found;
    const X11Connection x;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr), &std::free);
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = children[i];
        if (X11Connection::first<uint32_t>(x.property(window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)) != uint32_t(pid))
            continue;
        // The reply is null when the window has gone since the tree was read; such a window is
        // still listed, as not mapped.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr), &std::free);
        found.append({.id = window, .mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE});
    }
    return found;
}

QList<Window> mainWindows(qint64 pid)
{
    QList<Window> found;
    const X11Connection x;
    for (const Window& window : topLevelWindows(pid)) {
        if (x.property(window.id, x.atom("WM_WINDOW_ROLE"), XCB_ATOM_STRING) == "MainWindow")
            found.append(window);
    }
    return found;
}

void requestClose(xcb_window_t window)
{
    const X11Connection x;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x.atom("WM_PROTOCOLS");
    // For WM_PROTOCOLS the first item names the protocol and the second carries the time.
    message.data.data32[0] = x.atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the X server sends the event to the client that created the window,
    // whatever events that client selected.
    xcb_send_event(x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // xcb only queues requests, so this one must be pushed out before the connection object goes.
    xcb_flush(x.get());
}

void stop(QProcess& program)
{
    // On Unix this is SIGTERM, which the program can handle to shut down in order; kill() below is
    // SIGKILL, which it cannot.
    program.terminate();
    if (!program.waitForFinished(TestEnvironment::PatienceMs)) {
        program.kill();
        // Collects the killed child, so that the caller does not go on while it is still ending.
        program.waitForFinished();
    }
}

} // namespace TestProgram
