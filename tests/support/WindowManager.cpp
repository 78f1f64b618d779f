#include "support/WindowManager.h"

#include "platform/X11Connection.h"
#include "support/TestEnvironment.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// A window manager holds the WM_S<screen> selection while it manages that screen.
bool screenIsManaged()
{
    const X11Connection x;
    if (!x.ok())
        return false;
    const QByteArray name = "WM_S" + QByteArray::number(x.screenNumber());
    const X11Connection::Atom selection = x.atom(name.constData());
    if (!selection)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(x.get(), xcb_get_selection_owner(x.get(), selection), nullptr), &std::free);
    return reply && reply->owner != XCB_NONE;
}

} // namespace

WindowManager::WindowManager()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(10000))
        return;
    m_running = TestEnvironment::waitUntil(
        [this] { return screenIsManaged() || m_process.state() == QProcess::NotRunning; }, std::chrono::seconds(10))
        && m_process.state() == QProcess::Running;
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
    TestEnvironment::waitUntil([] { return !screenIsManaged(); }, std::chrono::seconds(5));
}
