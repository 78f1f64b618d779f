#pragma once

#include "platform/WorkItem.h"

#include <chrono>
#include <functional>

// The main queue: work handed to the thread that runs the application's event loop.
// All functions may be called from any thread; without an application object (before it is
// created, or while the process exits) the work is dropped.
namespace Dispatch {

void mainAsync(std::function<void()> block);
// The delay counts from the call; the block never runs early, and late only by the main
// thread's own business.
void mainAfter(std::chrono::milliseconds delay, std::function<void()> block);
void mainAfter(std::chrono::milliseconds delay, WorkItemPtr item);
bool isMainThread();

} // namespace Dispatch
