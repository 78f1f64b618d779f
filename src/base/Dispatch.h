#pragma once

#include "base/WorkItem.h"

#include <chrono>
#include <functional>

class QObject;

// The main queue: work handed to the thread that runs the application's event loop.
// All functions may be called from any thread; without an application object (before it is
// created, or while the process exits) the work is dropped.
namespace Dispatch {

void mainAsync(std::function<void()> block);
// The delay counts from the call; the block never runs early, and late only by the main
// thread's own business.
void mainAfter(std::chrono::milliseconds delay, std::function<void()> block);
void mainAfter(std::chrono::milliseconds delay, WorkItemPtr item);
// A block on the main thread after the delay that can still be cancelled through the item.
WorkItemPtr scheduleOnMain(std::chrono::milliseconds delay, std::function<void()> block);
bool isMainThread();
// The block, made to do nothing once the object is gone: for delayed steps that hold their
// owner weakly. Call it and run the result on the object's thread.
std::function<void()> whileAlive(const QObject* object, std::function<void()> block);

} // namespace Dispatch

// The seam through which timed work goes: runs the block on the main thread after the delay
// unless the returned item is cancelled first. Dispatch::scheduleOnMain in the application, a
// manual clock in tests.
using MainScheduler = std::function<WorkItemPtr(std::chrono::milliseconds delay, std::function<void()> block)>;
