// The main window's content in the shell's window host.
#include "app/MainWindowHost.h"
#include "qml/mainwindow/MainWindowContent.h"
#include "qml/UiModule.h"
#include "services/UserManager.h"
#include "support/ApiTestFixture.h"
#include "ui/pages/dashboard/DashboardViewModel.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"

#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include <gtest/gtest.h>

using MainWindowContentTest = ApiTestFixture;

// Goes through the host's factory as the shell does, and checks the window before it is shown: its
// type, that it loaded, and its size limits.
TEST_F(MainWindowContentTest, TheHostsWindowShowsTheContentWithinItsScreen)
{
    server().setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(R"({"code":0,"data":{"id":"u1"}})"));
    settings().setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    UiModule::useBasicStyle(); // as the application does before any page loads
    MainWindowHost::setContentFactory([] { return std::unique_ptr<QWindow>(MainWindowContent::create()); });
    const std::unique_ptr<QWindow> window = MainWindowHost::makeMainWindow();
    // The factory is kept by the host beyond this test, so it is cleared as soon as the window is
    // made, before an assertion can end the test early.
    MainWindowHost::setContentFactory({});
    auto* view = qobject_cast<QQuickView*>(window.get());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    EXPECT_FALSE(view->isVisible()) << "the shell shows it";
    // Small enough for a 960 × 540 screen, and within nine tenths of this one.
    const QSize available = view->screen()->availableGeometry().size();
    const QSize share(int(available.width() * 0.9), int(available.height() * 0.9));
    // On a 1920 × 1080 area the share is 1728 × 972 and the minimum stays 760 × 500. On 960 × 540
    // the share is 864 × 486, which lowers the minimum to 760 × 486.
    EXPECT_EQ(view->minimumSize(), QSize(760, 500).boundedTo(share));
    EXPECT_LE(view->width(), share.width());
    EXPECT_LE(view->height(), share.height());
    view->show();
    // The root object takes the view's size once events are handled, so this waits instead of
    // comparing at once.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return view->rootObject()->size() == QSizeF(view->size()); }));
}

TEST_F(MainWindowContentTest, ASignedInOpeningSendsOneUserFetchThatTheWindowAndTheDashboardBothGet)
{
    // Slow enough that both ask while the first request is still out.
    FakeApiServer::Reply reply = FakeApiServer::json(R"({"code":0,"data":{"id":"u1","generate_words_total":4321}})");
    reply.fault = FakeApiServer::Fault::Delay;
    reply.delay = std::chrono::milliseconds(300);
    server().setReply("GET", QStringLiteral("auth/mev2"), reply);
    settings().setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    settings().setString(UserManager::PhoneKey, QStringLiteral("13800138000"));
    settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
    // The user manager is shared by the whole process. Clearing its user info makes sure that the
    // total checked at the end comes from this reply.
    UserManager::shared().setUserInfoV2(std::nullopt);
    UiModule::useBasicStyle();
    const std::unique_ptr<QQuickView> view = MainWindowContent::create();
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->show();

    // Looked up again at each call, because the dashboard's model may not exist yet when the
    // waiting starts.
    const auto dashboard = [&] { return view->findChild<DashboardViewModel*>(); };
    // Not refreshing is also true before the dashboard has begun, so its appearance must be in the
    // log as well. The check for a dashboard comes first and guards the call on it.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const QString text = log();
        return dashboard() && text.contains(QStringLiteral("DashboardView onAppear")) && !dashboard()->isRefreshing() &&
               text.contains(QStringLiteral("获取用户信息成功: "));
    })) << "both got the reply";
    // Counted after both have finished, when a second fetch would already have reached the server.
    EXPECT_EQ(server().requests(QStringLiteral("auth/mev2")).size(), 1);
    EXPECT_EQ(UserManager::shared().userInfoV2().value().generatewords_total, 4321u);
    EXPECT_TRUE(dashboard()->connectionNotice().isEmpty());
}
