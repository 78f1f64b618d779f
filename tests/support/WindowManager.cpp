#include "support/WindowManager.h"

#include "platform/X11Connection.h"
#include "support/TestEnvironment.h"

#include <QByteArray>


namespace {

// A window manager holds the WM_S<screen> selection while it manages that screen.
bool screenIsManaged()
{
    const X11Connection x;
    return x.ok() && x.hasSelectionOwner(("WM_S" + QByteArray::number(x.screenNumber())).constData());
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
