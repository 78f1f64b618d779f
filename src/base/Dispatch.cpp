#include "Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>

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
    // Counted from this call, not from the hop, and on a precise timer: a coarse one lands on a
    // boundary up to 5 % either side of the delay.
    const auto due = std::chrono::steady_clock::now() + delay;
    mainAsync([due, block = std::move(block)]() mutable {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), Qt::PreciseTimer,
                           QCoreApplication::instance(), std::move(block));
    });
}

void mainAfter(std::chrono::milliseconds delay, WorkItemPtr item)
{
    const auto due = std::chrono::steady_clock::now() + delay;
    mainAsync([due, item = std::move(item)] {
        if (item->isCancelled())
            return;
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, item] {
            timer->deleteLater();
            item->perform();
        });
        // A cancelled item's timer goes with it: it would only wake the program, minutes later
        // (a dictation's 180-s limit), to find the item cancelled.
        item->onCancel([guard = QPointer<QTimer>(timer)] { mainAsync([guard] { delete guard.data(); }); });
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        timer->start(std::max(left, std::chrono::milliseconds(0)));
    });
}

WorkItemPtr scheduleOnMain(std::chrono::milliseconds delay, std::function<void()> block)
{
    WorkItemPtr item = WorkItem::create(std::move(block));
    mainAfter(delay, item);
    return item;
}

std::function<void()> whileAlive(const QObject* object, std::function<void()> block)
{
    return [guard = QPointer<const QObject>(object), block = std::move(block)] {
        if (guard)
            block();
    };
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace Dispatch
