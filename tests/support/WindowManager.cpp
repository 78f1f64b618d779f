#include "support/WindowManager.h"

#include "platform/x11/X11Connection.h"
#include "support/TestEnvironment.h"

#include <QByteArray>

#include <xcb/xcb.h>


namespace {

// A window manager holds the WM_S<screen> selection while it manages that screen.
bool screenIsManaged(const X11Connection& x)
{
    return x.ok() && x.hasSelectionOwner(("WM_S" + QByteArray::number(x.screenNumber())).constData());
}

// Whether the window manager takes on a window mapped now: the one proof that it has finished
// starting (it owns its selection before it listens for new windows).
bool managesNewWindows()
{
    const X11Connection x;
    if (!x.ok())
        return false;
    const xcb_window_t probe = xcb_generate_id(x.get());
    xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, probe, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(x.get(), probe);
    xcb_flush(x.get());
    const bool managed = TestEnvironment::waitUntil([&] {
        const QByteArray clients = x.property(x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        for (qsizetype at = 0; at + 4 <= clients.size(); at += 4) {
            if (X11Connection::first<xcb_window_t>(clients.mid(at, 4)) == probe)
                return true;
        }
        return false;
    }, std::chrono::seconds(2));
    xcb_destroy_window(x.get(), probe);
    xcb_flush(x.get());
    return managed;
}

} // namespace

WindowManager::WindowManager()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(TestEnvironment::PatienceMs))
        return;
    const X11Connection x;
    m_running = TestEnvironment::waitUntil(
        [&] { return screenIsManaged(x) || m_process.state() == QProcess::NotRunning; })
        && m_process.state() == QProcess::Running
        // A window mapped while it still starts up can be left unmanaged: wait until one is taken on.
        && TestEnvironment::waitUntil(&managesNewWindows);
}

WindowManager::~WindowManager()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The next test starts from an unmanaged screen.
    const X11Connection x;
    TestEnvironment::waitUntil([&] { return !screenIsManaged(x); });
}
