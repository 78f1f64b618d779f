#include "FuzzSupport.h"

#include "util/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> privateFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The documents folder, where the log file goes, cannot be created under a non-folder.
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, "/dev/null");
    qunsetenv("XDG_DOCUMENTS_DIR");
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO); // libFuzzer reports on standard error
        ::close(null);
    }
    av_log_set_level(AV_LOG_QUIET);
    // In memory where the machine offers it: a file written per input on a disk costs milliseconds.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    privateFolder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vorlin-fuzz-XXXXXX"));
    return privateFolder->isValid() ? 0 : 1;
}

namespace FuzzSupport {

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString folder()
{
    return privateFolder->path();
}

void clear()
{
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
}

QString writeFile(const QString& name, const QByteArray& content)
{
    const QString path = folder() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

void settle()
{
    Logger::shared().flush();
}

} // namespace FuzzSupport
