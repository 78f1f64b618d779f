#include "RegularFile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

bool exists(const QString& path)
{
    struct stat status {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

Result<std::unique_ptr<QFile>, QString> openForReading(const QString& path)
{
    // Nothing but a regular file is opened at all (a device may act on being opened).
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("不是普通文件");
    // Non-blocking, so that a FIFO without a writer does not hold the open; the type is then read
    // from what was opened, not from the path, which may have changed in between.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return QStringLiteral("不是普通文件");
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return file->errorString();
    }
    return file;
}

Result<QByteArray, QString> readAll(const QString& path, qint64 maxBytes)
{
    Result<std::unique_ptr<QFile>, QString> opened = openForReading(path);
    if (!opened.ok())
        return opened.error();
    QFile& file = *opened.value();
    const QString tooLarge = QStringLiteral("文件超过 %1 字节").arg(maxBytes);
    if (file.size() > maxBytes)
        return tooLarge;
    QByteArray bytes;
    bytes.reserve(file.size());
    // Up to the bound and one byte more, which tells a file that grew past it meanwhile.
    while (bytes.size() <= maxBytes) {
        const QByteArray chunk = file.read(std::min<qint64>(64 * 1024, maxBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes.append(chunk);
    }
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (bytes.size() > maxBytes)
        return tooLarge;
    return bytes;
}

std::optional<QByteArray> read(const QString& path, qint64 maxBytes)
{
    Result<QByteArray, QString> bytes = readAll(path, maxBytes);
    if (!bytes.ok())
        return std::nullopt;
    return std::move(bytes).value();
}

} // namespace RegularFile
