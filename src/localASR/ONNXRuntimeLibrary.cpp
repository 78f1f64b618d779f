/*
 * Opens the ONNX Runtime shared library at run time and fetches its function table. openRuntime()
 * does the work for both entry points: open() hands the table back and keeps no record, while
 * ensureLoaded() stores it in the state under loadLock and passes it to the Ort:: API.
 */
#include "ONNXRuntimeLibrary.h"

#include <QFile>

#include <onnxruntime_cxx_api.h>

#include <dlfcn.h>

#include <mutex>

namespace ONNXRuntimeLibrary {

namespace {

struct Runtime {
    const OrtApiBase* base = nullptr;
    const OrtApi* api = nullptr;
};

Error failure(const QString& reason)
{
    return Error{.domain = "ONNXRuntimeLibrary", .code = 1, .description = QStringLiteral("无法载入 ONNX Runtime: ") + reason};
}

Result<Runtime> openRuntime(const QString& fileName)
{
    // RTLD_LOCAL: its symbols stay its own, reached through the table only.
    void* library = ::dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return failure(QString::fromLocal8Bit(::dlerror()));
    using GetApiBase = const OrtApiBase* (*)();
    const auto getApiBase = reinterpret_cast<GetApiBase>(::dlsym(library, "OrtGetApiBase"));
    Runtime runtime;
    runtime.base = getApiBase ? getApiBase() : nullptr;
    // GetApi() returns null when the runtime is older than the requested version, so a null api
    // with a set base means a version mismatch.
    runtime.api = runtime.base ? runtime.base->GetApi(ORT_API_VERSION) : nullptr;
    if (runtime.api)
        return runtime; // the library stays open: the table and every session live in it
    // Built before dlclose(), because the version text lies in the library's own memory.
    const QString reason = !runtime.base ? QStringLiteral("%1 没有 OrtGetApiBase").arg(fileName)
                                         : QStringLiteral("%1 (版本 %2) 不提供 API 版本 %3")
                                               .arg(fileName, QString::fromUtf8(runtime.base->GetVersionString()))
                                               .arg(ORT_API_VERSION);
    ::dlclose(library);
    return failure(reason);
}

std::mutex loadLock;
Runtime loaded; // guarded by loadLock; set once, never reset

} // namespace

Result<const OrtApi*> open(const QString& fileName)
{
    Result<Runtime> runtime = openRuntime(fileName);
    if (!runtime)
        return runtime.error();
    return runtime->api;
}

std::optional<Error> ensureLoaded()
{
    // Held across the whole opening, so two threads loading their first model cannot both
    // initialise the API; the second waits and finds the table set.
    const std::lock_guard lock(loadLock);
    if (loaded.api)
        return std::nullopt;
    Result<Runtime> runtime = openRuntime(QString::fromLatin1(FileName));
    if (!runtime)
        return runtime.error();
    // Stored only after success, so a failed attempt leaves api null and the next call tries
    // again.
    loaded = *runtime;
    Ort::InitApi(loaded.api);
    return std::nullopt;
}

QString version()
{
    const std::lock_guard lock(loadLock);
    return loaded.base ? QString::fromUtf8(loaded.base->GetVersionString()) : QString();
}

} // namespace ONNXRuntimeLibrary
