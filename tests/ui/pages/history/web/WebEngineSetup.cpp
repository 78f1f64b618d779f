// Qt WebEngine must be initialised before the application object; as root it runs only without
// its sandbox (tests only). It runs on the test display: offscreen it has no GL and says so.

#include "support/TestEnvironment.h"

#include <QtWebEngineQuick>

namespace {

void initializeWebEngine()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QtWebEngineQuick::initialize();
}

const bool registered = TestEnvironment::beforeApplication(&initializeWebEngine);

} // namespace
