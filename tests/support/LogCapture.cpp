/*
 * Remembers the log file's size at construction and later reads from that offset on. The path is
 * fixed then too.
 */
#include "LogCapture.h"

#include "platform/store/AppPaths.h"
#include "util/Logger.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>

LogCapture::LogCapture()
    : m_path(AppPaths::documents() + QStringLiteral("/vorlin-%1.log").arg(Logger::fileMonth(std::chrono::system_clock::now())))
{
    // Lines still queued must reach the file before it is measured, or they would count as new.
    Logger::shared().flush();
    m_start = QFileInfo(m_path).size();
}

QString LogCapture::text() const
{
    Logger::shared().flush();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_start))
        return {};
    return QString::fromUtf8(file.readAll());
}
