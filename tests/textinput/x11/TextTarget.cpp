#include "textinput/x11/TextTarget.h"

#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>

TextTarget::TextTarget(const Options& options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    environment.remove(QStringLiteral("NO_AT_BRIDGE"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    if (options.accessible && options.toolkit == Toolkit::Qt)
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Qt 6.4 joins the bus whenever the bus says it is enabled: off it, it finds no session bus.
    if (!options.accessible && options.toolkit == Toolkit::Qt)
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    if (!options.accessible && options.toolkit != Toolkit::Qt)
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QStringList arguments{QStringLiteral("--text"), options.text};
    if (options.selection) {
        arguments << QStringLiteral("--select")
                  << QStringLiteral("%1:%2").arg(options.selection->first).arg(options.selection->second);
    }
    if (options.caret)
        arguments << QStringLiteral("--caret") << QString::number(*options.caret);
    if (options.readOnly)
        arguments << QStringLiteral("--read-only");
    if (options.password)
        arguments << QStringLiteral("--password");
    if (options.textView)
        arguments << QStringLiteral("--text-view");
    if (options.pasteDelayMs)
        arguments << QStringLiteral("--paste-delay") << QString::number(options.pasteDelayMs);
    if (options.copyDelayMs)
        arguments << QStringLiteral("--copy-delay") << QString::number(options.copyDelayMs);
    if (!options.windowClass.isEmpty())
        arguments << QStringLiteral("--wm-class") << options.windowClass;
    if (options.clipboardText)
        arguments << QStringLiteral("--clipboard-text") << *options.clipboardText;
    if (options.primaryText)
        arguments << QStringLiteral("--primary-text") << *options.primaryText;
    if (!options.clipboardPng.isEmpty())
        arguments << QStringLiteral("--clipboard-png") << options.clipboardPng;
    if (!options.accessibleName.isEmpty())
        arguments << QStringLiteral("--accessible-name") << options.accessibleName;
    const char* program = options.toolkit == Toolkit::Qt     ? QT_TEXT_TARGET
                        : options.toolkit == Toolkit::Gtk4 ? GTK4_TEXT_TARGET
                                                           : GTK_TEXT_TARGET;
    m_process.start(QLatin1String(program), arguments);

    const bool needsClipboard = options.clipboardText.has_value();
    const bool needsPrimary = options.primaryText.has_value();
    TestEnvironment::waitUntil([&] {
        readLines();
        const bool owned = (!needsClipboard || m_lines.contains(QStringLiteral("clipboard-owned")))
                           && (!needsPrimary || m_lines.contains(QStringLiteral("primary-owned")));
        for (const QString& line : std::as_const(m_lines)) {
            if (line.startsWith(QLatin1String("ready ")) && owned)
                m_pid = line.mid(6).toLongLong();
        }
        return m_pid != 0 || m_process.state() == QProcess::NotRunning;
    });
}

TextTarget::~TextTarget()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

void TextTarget::readLines()
{
    while (m_process.canReadLine())
        m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
}

TextTarget::FieldState TextTarget::field()
{
    readLines();
    for (auto line = m_lines.crbegin(); line != m_lines.crend(); ++line) {
        if (!line->startsWith(QLatin1String("text ")))
            continue;
        const qsizetype space = line->indexOf(QLatin1Char(' '), 5);
        const QJsonDocument quoted = QJsonDocument::fromJson(("[" + line->mid(space + 1) + "]").toUtf8());
        return {.caret = line->mid(5, space - 5).toInt(), .text = quoted.array().at(0).toString()};
    }
    return {};
}

bool TextTarget::waitForText(const QString& text)
{
    return TestEnvironment::waitUntil([&] { return field().text == text; });
}

void TextTarget::readUntilQuiet()
{
    // Until it has been quiet for a moment: the lines may still be on their way.
    while (m_process.waitForReadyRead(100))
        readLines();
    readLines();
}

int TextTarget::focusLosses()
{
    readUntilQuiet();
    return int(m_lines.count(QStringLiteral("focus-out")));
}

QStringList TextTarget::keys()
{
    readUntilQuiet();
    QStringList keys;
    for (const QString& line : std::as_const(m_lines)) {
        if (line.startsWith(QLatin1String("key ")))
            keys.append(line.mid(4));
    }
    return keys;
}
