#include "textinput/x11/RealTerminal.h"

#include "platform/accessibility/AccessibilityElement.h"
#include "platform/x11/Workspace.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcessEnvironment>

RealTerminal::RealTerminal(const QString& program, const QStringList& arguments, const QString& windowClass,
                           bool onTheBus)
    : m_file(m_folder.filePath(QStringLiteral("input")))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.remove(QStringLiteral("NO_AT_BRIDGE"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(program, arguments + QStringList{QStringLiteral("-e"), QStringLiteral(TERMINAL_READER), m_file});
    m_ready = TestEnvironment::waitUntil([&] {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        const std::optional<RunningApplication> active = Workspace::shared().frontmostApplication();
        if (!QFile::exists(m_file + QStringLiteral(".ready")) || !active || active->windowClass != windowClass)
            return false;
        // It joins the bus a moment after its window shows.
        const std::optional<AccessibilityElement> application = AccessibilityElement::application(m_process.processId());
        return !onTheBus || (application && application->focusedElement().element);
    }) && m_process.state() == QProcess::Running;
}

RealTerminal::~RealTerminal()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QByteArray RealTerminal::input() const
{
    QFile file(m_file);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray RealTerminal::waitForInput(qsizetype bytes)
{
    TestEnvironment::waitUntil([&] { return input().size() >= bytes; });
    return input();
}
