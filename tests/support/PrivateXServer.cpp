/*
 * Starts an X server, points DISPLAY at it and puts the old value back at the end. The server
 * reports its display number on standard output, which the constructor reads.
 */
#include "support/PrivateXServer.h"

#include "support/TestEnvironment.h"

PrivateXServer::PrivateXServer()
    : m_previousDisplay(qgetenv("DISPLAY"))
{
    m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("640x480x24")});
    if (!m_process.waitForStarted(TestEnvironment::PatienceMs))
        return;
    // Also ends when the server exits early, rather than using up the full wait.
    TestEnvironment::waitUntil([this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; });
    const QByteArray number = m_process.readLine().trimmed();
    // "99" becomes ":99"; without a number DISPLAY stays as it was, and isRunning() then gives
    // false.
    if (!number.isEmpty())
        qputenv("DISPLAY", ":" + number);
}

PrivateXServer::~PrivateXServer()
{
    stop();
    qputenv("DISPLAY", m_previousDisplay);
}

bool PrivateXServer::isRunning() const
{
    return m_process.state() == QProcess::Running && qgetenv("DISPLAY") != m_previousDisplay;
}

void PrivateXServer::stop()
{
    m_process.kill();
    m_process.waitForFinished(TestEnvironment::PatienceMs);
}
