/*
 * Places the store file and opens it, or logs the reason and ends the process.
 */
#include "ModelContainer.h"

#include "platform/store/AppPaths.h"
#include "util/Logger.h"

#include <cstdio>
#include <cstdlib>

namespace ModelContainer {

QString defaultPath()
{
    return AppPaths::applicationSupport() + QStringLiteral("/default.store");
}

std::shared_ptr<ModelStore> openOrExit()
{
    Error error;
    if (auto store = ModelStore::open(defaultPath(), &error))
        return store;
    const QString message = QStringLiteral("Could not create ModelContainer: ") + error.description;
    VLOG_ERROR(message);
    // _Exit skips atexit handlers, the shared logger's flush among them, so the queued line must
    // be written out here.
    Logger::shared().flush();
    std::fputs((message + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
    std::_Exit(ExitCode);
}

} // namespace ModelContainer
