#pragma once

#include "platform/store/ModelStore.h"

#include <memory>

// The application's store of Item, opened once at start-up. A store that cannot be created ends
// the process: there is no fallback.
namespace ModelContainer {

// The file in the application-support folder.
QString defaultPath();

// Opens the store at defaultPath(). On failure writes "Could not create ModelContainer: " and the
// reason to the log (drained first) and to standard error, and exits with ExitCode.
std::shared_ptr<ModelStore> openOrExit();

constexpr int ExitCode = 70; // EX_SOFTWARE

} // namespace ModelContainer
