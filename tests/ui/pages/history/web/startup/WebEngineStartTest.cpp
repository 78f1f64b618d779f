// The history page's web view started as its process (vorlin-webview) starts it: the software
// renderer chosen before the application object, and Qt WebEngine neither linked nor initialised,
// so that it first loads with its QML module, after the application object (this binary must not
// link it).

#include "../WebViewFixture.h"

#include "qml/UiModule.h"

namespace {

// The software renderer chosen before the application object, as the web view process's main
// does, and WebEngine's own initialisation not called. The X platform and the engine's sandbox
// off (it refuses to start as root) are what the tests' web view processes get from their
// environment.
void startAsTheProgram()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    UiModule::useSoftwareRenderer();
}

const bool registered = TestEnvironment::beforeApplication(&startAsTheProgram);

using WebEngineStartTest = WebViewFixture;

} // namespace

TEST_F(WebEngineStartTest, TheFirstWebViewStartsTheEngineAndShowsAPage)
{
    load(QUrl(u"qrc:/test-pages/blank.html"_s));
    EXPECT_EQ(evaluateText(u"'shown'"_s), u"shown"_s);
}
