#include "RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace RegularFile {

bool exists(const QString& path)
{
    struct stat status{};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<QByteArray> read(const QString& path, qint64 maxBytes)
{
    // Nothing but a regular file is opened at all (a device may act on being opened).
    if (!exists(path))
        return std::nullopt;
    // Without O_NONBLOCK the open itself would wait for a FIFO's writer; the type is checked on
    // what was opened, so nothing can be swapped in between.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<QByteArray> contents;
    struct stat status{};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxBytes) {
        QByteArray bytes;
        bytes.reserve(qsizetype(status.st_size) + 1);
        char chunk[16384];
        // Up to the bound and one byte more, which tells a file that grew past it meanwhile.
        while (bytes.size() <= maxBytes) {
            const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            if (got == 0) {
                contents = std::move(bytes);
                break;
            }
            bytes.append(chunk, qsizetype(got));
        }
    }
    ::close(descriptor);
    return contents;
}

} // namespace RegularFile
