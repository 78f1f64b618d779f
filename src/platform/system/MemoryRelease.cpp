#include "MemoryRelease.h"

#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <private/qfont_p.h>

#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace MemoryRelease {

namespace {

struct Step {
    QPointer<QObject> context;
    std::function<void()> run;
};

std::vector<Step>& steps()
{
    static auto* registered = new std::vector<Step>(); // kept for the life of the process
    return *registered;
}

bool fontsToo = false; // main thread only

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kThreadCache[] = "glibc.malloc.tcache_count=";
// Set across the one new start only: "=" and what GLIBC_TUNABLES was, or empty if it was unset.
constexpr char kGivenTunables[] = "VORLIN_GIVEN_GLIBC_TUNABLES";

void restoreGivenTunables(const std::string& given)
{
    if (given.empty())
        unsetenv(kTunables);
    else
        setenv(kTunables, given.c_str() + 1, 1);
    unsetenv(kGivenTunables);
}

// Empties the thread's font cache. A font that outlives the windows (the application's, a
// theme's) keeps its engine data when the cache lets go of it, and the next window's texts load
// their engines into that data out of the cache's reach: put back in, the next emptying lets go
// of them too.
void emptyFontCache()
{
    QFontCache* cache = QFontCache::instance();
    std::vector<std::pair<QFontDef, QFontEngineData*>> stillUsed;
    for (auto entry = cache->engineDataCache.cbegin(); entry != cache->engineDataCache.cend(); ++entry) {
        if (entry.value()->ref.loadRelaxed() > 1)
            stillUsed.emplace_back(entry.key(), entry.value());
    }
    cache->clear(); // keeps what another font holds
    for (const auto& [definition, data] : stillUsed)
        cache->insertEngineData(definition, data);
}

void release()
{
    // Any text shown from now on loads its font engine again.
    if (std::exchange(fontsToo, false))
        emptyFontCache();
    // Icons drawn for a dictation stay cached, and the cache checks them every 30 s while any is.
    QPixmapCache::clear();
    std::vector<Step>& registered = steps();
    std::erase_if(registered, [](const Step& step) { return step.context.isNull(); });
    for (const Step& step : registered)
        step.run();
    malloc_trim(0);
}

} // namespace

void startWithoutThreadCaches(char* argv[])
{
    if (const char* given = std::getenv(kGivenTunables)) { // the new start
        restoreGivenTunables(given);
        return;
    }
    // Started through the dynamic loader by hand ("ld.so vorlin"): the running file is the loader,
    // which would take the first argument for the program.
    if (getauxval(AT_BASE) == 0)
        return;
    const char* tunables = std::getenv(kTunables);
    if (tunables && std::strstr(tunables, kThreadCache))
        return; // the user's own choice
    const std::string given = tunables ? std::string("=") + tunables : std::string();
    const std::string noThreadCache = std::string(kThreadCache) + '0';
    const std::string tuned = tunables && *tunables ? std::string(tunables) + ':' + noThreadCache : noThreadCache;
    setenv(kGivenTunables, given.c_str(), 1);
    setenv(kTunables, tuned.c_str(), 1);
    execv("/proc/self/exe", argv);
    restoreGivenTunables(given); // not started again: on with the caches
}

void shareArenas()
{
    mallopt(M_ARENA_MAX, 2);
}

void releaseSoon()
{
    static QTimer* timer = [] {
        auto* made = new QTimer(); // kept for the life of the process
        made->setSingleShot(true);
        made->setInterval(2000);
        QObject::connect(made, &QTimer::timeout, &release);
        return made;
    }();
    timer->start();
}

void releaseWithFontsSoon()
{
    fontsToo = true;
    releaseSoon();
}

void atRelease(QObject* context, std::function<void()> step)
{
    steps().push_back({context, std::move(step)});
}

} // namespace MemoryRelease
