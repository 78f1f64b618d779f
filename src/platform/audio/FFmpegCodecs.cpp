#include "FFmpegCodecs.h"

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/macros.h>
}

#include <dlfcn.h>

#include <mutex>

namespace FFmpegCodecs {

namespace {

std::mutex loadLock;
void* formats = nullptr; // guarded by loadLock; set once, never closed

} // namespace

QStringList libraryFileNames()
{
    // libavformat links libavcodec: the codecs come first so that a missing one is named.
    return {QStringLiteral("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)),
            QStringLiteral("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR))};
}

std::optional<QString> ensureLoaded()
{
    const std::lock_guard lock(loadLock);
    if (formats)
        return std::nullopt;
    void* opened = nullptr;
    for (const QString& file : libraryFileNames()) {
        // RTLD_LOCAL: our forwarding functions keep their names; theirs are reached by dlsym.
        opened = ::dlopen(file.toLatin1().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!opened)
            return QStringLiteral("无法载入 FFmpeg: ") + QString::fromLocal8Bit(::dlerror());
    }
    formats = opened; // its lookups search libavcodec too, which it links
    return std::nullopt;
}

void* function(const char* name)
{
    if (ensureLoaded())
        return nullptr;
    const std::lock_guard lock(loadLock);
    return ::dlsym(formats, name);
}

} // namespace FFmpegCodecs
