/*
 * Signs in by SMS code through the login sheet and checks that the dashboard under it fills. A
 * local fake server holds the replies, two view models feed one QML window, and from then on the
 * test types, clicks and reads labels as a user would. The replies have to be in place before the
 * clicks that ask for them. Network steps are awaited on view model state, and the page is settled
 * before its labels are read.
 */
#include "achievement/AchievementService.h"
#include "services/UserManager.h"
#include "support/ApiTestFixture.h"
#include "support/pages/PageHarness.h"
#include "ui/pages/dashboard/DashboardViewModel.h"
#include "ui/pages/login/LoginViewModel.h"

#include <QQuickItem>

using TestEnvironment::waitUntil;

namespace {

// The dashboard under the sign-in sheet, as the main window shows them after a start without a
// login; the sheet closes when it asks to.
const QByteArray kWindow = R"(
import QtQuick
import Vorlin.Ui
Item {
    id: window
    required property QtObject dashboard
    required property QtObject login
    DashboardView {
        anchors.fill: parent
        viewModel: window.dashboard
    }
    LoginView {
        id: sheet
        objectName: "loginSheet"
        viewModel: window.login
        visible: true
        onDismissRequested: close()
    }
}
)";

using SignInFlowTest = ApiTestFixture;

} // namespace

TEST_F(SignInFlowTest, SigningInFillsTheDashboard)
{
    UserManager::shared().setUserInfoV2(std::nullopt);
    server().setReply("POST", QStringLiteral("auth/sms/code"), FakeApiServer::json(R"({"code":0,"data":true})"));
    server().setReply("POST", QStringLiteral("auth/login/sms"),
                      FakeApiServer::json(R"({"code":0,"data":{"token":"tok","phone":"13800138000"}})"));
    server().setReply("GET", QStringLiteral("auth/mev2"),
                      FakeApiServer::json(R"({"code":0,"data":{"id":"u1","generate_words_total":12000}})"));
    DashboardViewModel dashboard;
    LoginViewModel login;
    PageHarness page(QSize(960, 760));
    ASSERT_TRUE(page.loadText(kWindow, {{QStringLiteral("dashboard"), QVariant::fromValue<QObject*>(&dashboard)},
                                        {QStringLiteral("login"), QVariant::fromValue<QObject*>(&login)}}));
    EXPECT_EQ(page.text("summaryTitle"), QStringLiteral("尚未解锁"));
    EXPECT_TRUE(page.isEnabled("sendCodeButton")) << "an empty field may ask, to be told the rule";

    page.click("phoneField");
    page.type("1380013800");
    page.settle();
    // The number is 13800138000, eleven digits. Ten of them switch the button off, and the last
    // one switches it on again.
    EXPECT_FALSE(page.isEnabled("sendCodeButton")) << "ten characters";
    page.type("0");
    page.settle();
    ASSERT_TRUE(page.isEnabled("sendCodeButton"));
    page.click("sendCodeButton");
    // The countdown stands at 60 once the code request has gone through; the label and the button
    // follow it after settle().
    ASSERT_TRUE(waitUntil([&] { return login.countdownSeconds() == 60; }));
    page.settle();
    EXPECT_EQ(page.text("sendCodeLabel"), QStringLiteral("60秒"));
    EXPECT_FALSE(page.isEnabled("sendCodeButton"));

    page.click("codeField");
    page.type("1234");
    page.screenshot("sign-in-flow-form");
    page.click("loginButton");
    // The total comes from the auth/mev2 reply, the last of the three, so this wait covers the
    // login reply as well.
    ASSERT_TRUE(waitUntil([&] { return dashboard.wordsTotal() == 12000; }));
    page.settle();
    const QObject* sheet = page.root()->findChild<QObject*>(QStringLiteral("loginSheet"));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->property("opened").toBool()) << "the sheet closed";
    EXPECT_EQ(page.text("summaryTitle"), QStringLiteral("成章"));
    // 12,000 words and 18,000 missing put the next level at 30,000.
    EXPECT_EQ(page.text("summarySubtitle"), QStringLiteral("距「成册」还差 18,000 字"));
    EXPECT_EQ(settings().string(UserManager::PhoneKey), QStringLiteral("13800138000"));
    // value(0) yields an empty request when none arrived, so a missing request fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(server().requests(QStringLiteral("auth/sms/code")).value(0).json().value("phone").toString(),
              QStringLiteral("13800138000"));
    page.screenshot("sign-in-flow-dashboard");
}
