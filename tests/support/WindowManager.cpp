#include "support/WindowManager.h"

#include "platform/x11/X11Connection.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <algorithm>
#include <vector>

#include <xcb/xcb.h>


namespace {

// A window manager holds the WM_S<screen> selection while it manages that screen.
bool screenIsManaged(const X11Connection& x)
{
    return x.ok() && x.hasSelectionOwner(("WM_S" + QByteArray::number(x.screenNumber())).constData());
}

// Whether the window manager takes on a window mapped now: the one proof that it has finished
// starting (it owns its selection before it listens for new windows). A window mapped while it
// still starts up can be left unmanaged for good, so another is mapped every quarter second and
// all are kept until one is taken on: a slow manager still gets to the later ones.
bool managesNewWindows()
{
    const X11Connection x;
    if (!x.ok())
        return false;
    std::vector<xcb_window_t> probes;
    const auto listed = [&] {
        const QByteArray clients = x.property(x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        for (qsizetype at = 0; at + 4 <= clients.size(); at += 4) {
            if (std::ranges::count(probes, X11Connection::first<xcb_window_t>(clients.mid(at, 4))) > 0)
                return true;
        }
        return false;
    };
    QDeadlineTimer deadline(TestEnvironment::Patience);
    bool managed = false;
    while (!managed && !deadline.hasExpired()) {
        const xcb_window_t probe = xcb_generate_id(x.get());
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, probe, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(x.get(), probe);
        xcb_flush(x.get());
        probes.push_back(probe);
        managed = TestEnvironment::waitUntil(listed, std::chrono::milliseconds(250));
    }
    for (const xcb_window_t probe : probes)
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
        && managesNewWindows();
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
