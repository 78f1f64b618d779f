// The history page's web view started as its process (vorlin-webview) starts it: the software
// renderer chosen before the application object, and Qt WebEngine neither linked nor initialised,
// so that it first loads with its QML module, after the application object (this binary must not
// link it).

#include "../WebViewFixture.h"

#include "qml/UiModule.h"

namespace {

// As the web view process's main does; WebEngine's own initialisation is not called.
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
