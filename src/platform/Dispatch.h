#pragma once

#include "platform/WorkItem.h"

#include <chrono>
#include <functional>

// The main queue: work handed to the thread that runs the application's event loop.
// All functions may be called from any thread once the application object exists.
namespace Dispatch {

void mainAsync(std::function<void()> block);
void mainAfter(std::chrono::milliseconds delay, std::function<void()> block);
void mainAfter(std::chrono::milliseconds delay, WorkItemPtr item);
bool isMainThread();

} // namespace Dispatch
