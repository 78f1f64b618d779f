/*
 * Appends text to a month's log file with plain POSIX calls. The remembered folder lets an append
 * go straight to the open; making the folder is the fallback.
 */
#include "LogFile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

int openForAppending(const QByteArray& path)
{
    // O_APPEND places each write at the file's current end; the mode 0600 counts only when the
    // file is created.
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

void writeAll(int fd, const char* data, size_t size)
{
    // A write may take only part of the data, so the loop goes on with the rest.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

} // namespace

void LogFile::append(const QString& folder, const QString& month, const QByteArray& text)
{
    if (folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/vorlin-") + month + QStringLiteral(".log"));
    int fd = folder == m_madeFolder ? openForAppending(path) : -1;
    if (fd < 0) {
        // A new folder, or one deleted since: made, then the one more try.
        m_madeFolder.clear();
        if (!QDir().mkpath(folder))
            return;
        // Remembered before the open, because the folder exists even if the file cannot be opened.
        m_madeFolder = folder;
        fd = openForAppending(path);
        if (fd < 0)
            return;
    }
    writeAll(fd, text.constData(), static_cast<size_t>(text.size()));
    ::close(fd);
}
