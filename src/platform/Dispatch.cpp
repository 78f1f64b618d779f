#include "Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace Dispatch {

void mainAsync(std::function<void()> block)
{
    // Work finishing while the process exits may find the application gone: there is no main
    // queue left to run it on.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void mainAfter(std::chrono::milliseconds delay, std::function<void()> block)
{
    mainAsync([delay, block = std::move(block)]() mutable {
        QTimer::singleShot(delay, QCoreApplication::instance(), std::move(block));
    });
}

void mainAfter(std::chrono::milliseconds delay, WorkItemPtr item)
{
    mainAfter(delay, [item = std::move(item)] { item->perform(); });
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace Dispatch
