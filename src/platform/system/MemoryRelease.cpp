#include "MemoryRelease.h"

#include <QTimer>

#include <malloc.h>

namespace MemoryRelease {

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
        QObject::connect(made, &QTimer::timeout, [] { malloc_trim(0); });
        return made;
    }();
    timer->start();
}

} // namespace MemoryRelease
