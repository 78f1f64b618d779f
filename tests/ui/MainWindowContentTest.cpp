// The main window's content in the shell's window host.
#include "app/MainWindowHost.h"
#include "qml/MainWindowContent.h"
#include "qml/UiModule.h"
#include "support/ApiTestFixture.h"
#include "ui/PermissionOnboardingViewModel.h"

#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

using MainWindowContentTest = ApiTestFixture;

// The sizes and visibility are read from the view itself, so the test covers the whole path from
// the factory through the host to a laid-out page.
TEST_F(MainWindowContentTest, TheHostsWindowShowsTheContentNeverSmallerThanTheSidebarBesideASheet)
{
    server().setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(R"({"code":0,"data":{"id":"u1"}})"));
    settings().setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    UiModule::useBasicStyle(); // as the application does before any page loads
    MainWindowHost::setContentFactory([] { return std::unique_ptr<QWindow>(MainWindowContent::create()); });
    const std::unique_ptr<QWindow> window = MainWindowHost::makeMainWindow();
    // The factory is set through a static call and outlives this test unless cleared; the window
    // already made belongs to `window` and is not affected.
    MainWindowHost::setContentFactory({});
    // The cast gives null for a plain QWindow, so it also shows that the host handed back a
    // QQuickView.
    auto* view = qobject_cast<QQuickView*>(window.get());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    EXPECT_FALSE(view->isVisible()) << "the shell shows it";
    EXPECT_EQ(view->minimumSize(), QSize(950, 550));
    view->show();
    // Compared with the view's actual size, whatever that is once shown, and waited for because
    // resizes arrive through the event loop.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return view->rootObject()->size() == QSizeF(view->size()); }));
}
