// The main window's model on a temporary store against the fake API server: the login state, the
// sheets, the user fetch, the notifications and the pages.
#include "NamedObject.h"
#include "base/NotificationCenter.h"
#include "services/UserManager.h"
#include "support/ApiTestFixture.h"
#include "ui/mainwindow/ContentViewModel.h"
#include "ui/pages/login/LoginViewModel.h"
#include "ui/mainwindow/MenuItem.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"
#include "util/NotificationNames.h"
#include "util/PhoneMask.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

using TestEnvironment::waitUntil;
using namespace std::chrono_literals;

namespace {

const QString kPhone = QStringLiteral("13800138000");
const QString kToken = QStringLiteral("token-1");
// The 42 is what the tests read back as the user's generatewords_total.
const QByteArray kUserReply = R"({"code":0,"data":{"id":"u1","phone":"13800138000","generate_words_total":42}})";

class ContentViewModelTest : public ApiTestFixture {
protected:
    void SetUp() override
    {
        ApiTestFixture::SetUp();
        // UserManager is shared by the whole process, so a user left by an earlier test is cleared
        // here.
        UserManager::shared().setUserInfoV2(std::nullopt);
        // Most tests are about the sign-in: the onboarding is done.
        settings().setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    }

    // Writes only the store and tells no model. An existing model learns of it when it next reads
    // the store, for example in dismissLoginSheet; otherwise call this before make(). A nullopt
    // argument clears that key, while an empty string is stored as an empty value.
    void signIn(const std::optional<QString>& phone = kPhone, const std::optional<QString>& token = kToken)
    {
        settings().set(UserManager::PhoneKey, phone ? std::optional<SettingsStore::Value>(*phone) : std::nullopt);
        settings().set(UserManager::TokenKey, token ? std::optional<SettingsStore::Value>(*token) : std::nullopt);
    }

    // Replaces the fixture's model, so a reference from an earlier call dangles afterwards. The
    // new model is constructed before the assignment destroys the old one, and both exist for that
    // moment.
    ContentViewModel& make()
    {
        model = std::make_unique<ContentViewModel>(ContentViewModel::Dependencies{
            .page = [](MenuItem item) {
                // The history page has an empty model factory, which stands for a page that needs
                // no model.
                if (item == MenuItem::RecordingHistory)
                    return ContentViewModel::Page{QStringLiteral("History.qml"), {}};
                // The file name is the item's enum number, so Dashboard gives "0.qml" and Hotwords
                // "3.qml". The item is captured by value because the factory runs after this call
                // has returned.
                return ContentViewModel::Page{QStringLiteral("%1.qml").arg(int(item)),
                                              [item] { return named(MenuItems::rawValue(item)); }};
            },
            .loginSheet = {QStringLiteral("LoginSheet.qml"), [] { return named(QStringLiteral("login")); }},
            .onboardingSheet = {QStringLiteral("OnboardingSheet.qml"), [] { return named(QStringLiteral("onboarding")); }},
            .later = [this](std::function<void()> block) { laterBlocks.push_back(std::move(block)); },
        });
        return *model;
    }

    // The queue is swapped for an empty one before the blocks run. A block that puts off more work
    // then adds to the new queue, not to the vector being walked, and that work waits for the next
    // runLater().
    void runLater()
    {
        for (const std::function<void()>& block : std::exchange(laterBlocks, {}))
            block();
    }

    // The server has the fetch; its reply is on the way.
    void waitForFetch(int count = 1)
    {
        // Counts every request since the last clearRequests(), so a second fetch by the same model
        // needs a count of 2. A failed ASSERT here leaves only this helper; the calling test goes
        // on.
        ASSERT_TRUE(waitUntil([&] { return server().requests(QStringLiteral("auth/mev2")).size() >= count; }));
        TestEnvironment::spin(50ms);
    }

    // The name of the sheet whose model exists, or an empty string for none. The login is looked
    // at first, so "onboarding" also means that there is no login model.
    QString sheet() const
    {
        if (model->loginSheet())
            return model->loginSheet()->objectName();
        return model->onboardingSheet() ? model->onboardingSheet()->objectName() : QString();
    }

    std::unique_ptr<ContentViewModel> model;
    std::vector<std::function<void()>> laterBlocks;
};

} // namespace

// The raw values are matched exactly and have to survive the way there and back for each item,
// including the history page, whose raw value is the empty string.
TEST(MenuItem, RawValuesAndTheSidebarsPages)
{
    struct Row {
        MenuItem item;
        QString rawValue;
        QString symbol;
    };
    const Row rows[] = {
        {MenuItem::Dashboard, QStringLiteral("仪表盘"), QStringLiteral("gauge")},
        {MenuItem::TextCorrection, QStringLiteral("智能优化"), QStringLiteral("text.badge.checkmark")},
        {MenuItem::RecordingHistory, QString(), QStringLiteral("clock.arrow.circlepath")},
        {MenuItem::Hotwords, QStringLiteral("热词"), QStringLiteral("text.bubble")},
        {MenuItem::Settings, QStringLiteral("设置"), QStringLiteral("gear")},
        {MenuItem::Testing, QStringLiteral("实时测试"), QStringLiteral("waveform")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.item));
        EXPECT_EQ(MenuItems::rawValue(row.item), row.rawValue);
        EXPECT_EQ(MenuItems::fromRawValue(row.rawValue), std::optional<MenuItem>(row.item));
        EXPECT_EQ(MenuItems::symbol(row.item), row.symbol);
    }
    EXPECT_EQ(MenuItems::fromRawValue(QStringLiteral("x")), std::nullopt);
    // A trailing space is enough to miss: the text is not trimmed.
    EXPECT_EQ(MenuItems::fromRawValue(QStringLiteral("设置 ")), std::nullopt);
    // The history and testing pages are items but are left out of this list. The order counts too,
    // as the sidebar test expects 热词 at index 2.
    EXPECT_EQ(MenuItems::allCases(),
              QList<MenuItem>({MenuItem::Dashboard, MenuItem::TextCorrection, MenuItem::Hotwords, MenuItem::Settings}));
}

TEST(PhoneMask, LongNumbersShowTheirFirstThreeAndLastFourUserPerceivedCharacters)
{
    struct Row {
        QString phone;
        QString shown;
    };
    // Seven people with skin tones: one user-perceived character each, two or more code points.
    const QString people = QStringLiteral("👋🏻👋🏼👋🏽👋🏾👋🏿👍🏻👍🏽");
    // Seven characters is the shortest number that is masked: "1234567" keeps 123 and 4567 and
    // still gets four asterisks between them, though nothing is hidden. Six characters come back
    // unchanged. The asterisks are four whatever the length, as the eleven digits of the first row
    // also lose four.
    for (const Row& row : {Row{QStringLiteral("13800138000"), QStringLiteral("138****8000")},
                           Row{QStringLiteral("1234567"), QStringLiteral("123****4567")},
                           Row{QStringLiteral("123456"), QStringLiteral("123456")},
                           Row{QString(), QString()},
                           Row{people, QStringLiteral("👋🏻👋🏼👋🏽****👋🏾👋🏿👍🏻👍🏽")}}) {
        SCOPED_TRACE(row.phone.toStdString());
        EXPECT_EQ(maskedPhoneNumber(row.phone), row.shown);
    }
}

TEST_F(ContentViewModelTest, CreationReadsThePhoneNumber)
{
    struct Row {
        const char* what;
        std::optional<QString> phone;
        bool loggedIn;
        QString userPhone;
    };
    // An empty stored number counts the same as none at all.
    for (const Row& row : {Row{"absent", std::nullopt, false, QString()}, Row{"empty", QString(), false, QString()},
                           Row{"present", kPhone, true, kPhone}}) {
        SCOPED_TRACE(row.what);
        // No token is stored in any row, so the login state at creation follows from the phone
        // number alone.
        signIn(row.phone, std::nullopt);
        ContentViewModel& window = make();
        EXPECT_EQ(window.isLoggedIn(), row.loggedIn);
        EXPECT_EQ(window.showLoginView(), !row.loggedIn);
        EXPECT_EQ(window.userPhone(), row.userPhone);
        EXPECT_EQ(sheet(), row.loggedIn ? QString() : QStringLiteral("login"));
        EXPECT_EQ(window.selectedMenuItem(), MenuItem::Dashboard);
    }
    EXPECT_TRUE(server().requests().isEmpty()) << "creation fetches nothing";
}

TEST_F(ContentViewModelTest, EachAppearanceChecksTheTokenAndFetchesTheUser)
{
    server().setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(kUserReply));

    signIn();
    ContentViewModel& window = make();
    window.appear();
    waitForFetch();
    EXPECT_FALSE(window.showLoginView());
    EXPECT_EQ(server().requests(QStringLiteral("auth/mev2")).value(0).header("Authorization"), QByteArray("Bearer token-1"));
    ASSERT_TRUE(waitUntil([] { return UserManager::shared().userInfoV2().has_value(); }));
    EXPECT_EQ(UserManager::shared().userInfoV2()->generatewords_total, std::optional<quint64>(42));
    // The log line carries the masked number, and the check after it makes sure that the full one
    // appears nowhere in the log.
    EXPECT_TRUE(log().contains(QStringLiteral("获取用户信息成功: User(id: \"u1\", phone: \"138****8000\")\n")));
    EXPECT_FALSE(log().contains(kPhone));
    window.appear();
    // The first request is still counted, so 2 means that the second appearance fetched again.
    waitForFetch(2);

    server().clearRequests();
    signIn(kPhone, std::nullopt);
    // This destroys the model that `window` refers to; only the new reference may be used from
    // here on.
    ContentViewModel& noToken = make();
    noToken.appear();
    EXPECT_TRUE(noToken.showLoginView()) << "no token: the sign-in";
    // Being logged in and showing the sign-in are separate states: the stored phone number keeps
    // the first true while the missing token brings up the second.
    EXPECT_TRUE(noToken.isLoggedIn());
    waitForFetch();
    // The fetch still goes out without a token, just without the header.
    EXPECT_FALSE(server().requests(QStringLiteral("auth/mev2")).value(0).hasHeader("Authorization"));

    server().clearRequests();
    signIn(std::nullopt, std::nullopt);
    ContentViewModel& signedOut = make();
    signedOut.appear();
    // There is no event to wait for when nothing should happen, so the test gives a stray request
    // 100 ms to show up.
    TestEnvironment::spin(100ms);
    EXPECT_TRUE(signedOut.showLoginView());
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(ContentViewModelTest, OnlyARefusedLoginSignsOut)
{
    struct Row {
        const char* what;
        FakeApiServer::Reply reply;
        bool signsOut;
    };
    // A login is refused when 401 or 403 comes either as the HTTP status or as the envelope's
    // code, even if the rest of the body does not read. With HTTP 403 and code 1 the status
    // decides; with HTTP 200 and code 403 the code does. Transport faults, other codes and
    // unreadable records leave the user signed in.
    const Row rows[] = {
        {"code 401 in the envelope", FakeApiServer::json(R"({"code":401,"msg":"token expired"})"), true},
        {"HTTP 403 with an envelope", FakeApiServer::json(R"({"code":1,"msg":"forbidden"})", 403), true},
        {"HTTP 401 with a body that does not read", FakeApiServer::json("not json", 401), true},
        {"an error record with 403", FakeApiServer::json(R"({"code":403,"message":"forbidden","msg":5})", 200), true},
        {"dropped connection", FakeApiServer::fault(FakeApiServer::Fault::DropConnection), false},
        {"time-out", FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer), false},
        {"HTTP 500", FakeApiServer::json(R"({"code":500,"msg":"boom"})", 500), false},
        {"another code", FakeApiServer::json(R"({"code":1001,"msg":"busy"})"), false},
        {"garbage", FakeApiServer::json("<html>", 200), false},
        {"a record that does not read", FakeApiServer::json(R"({"code":0,"data":{"id":7}})"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        server().clearRequests();
        server().setReply("GET", QStringLiteral("auth/mev2"), row.reply);
        useClientTimeoutFor(row.reply);
        signIn();
        // The log grows over the rows, so only the text after this point belongs to the current
        // one.
        const qsizetype logStart = log().size();
        ContentViewModel& window = make();
        window.appear();
        ASSERT_TRUE(waitUntil([&] { return log().mid(logStart).contains(QStringLiteral("获取用户信息失败: ")); }));
        // A refusal signs out on the main thread after the line; the others change nothing.
        EXPECT_TRUE(waitUntil([&] { return window.isLoggedIn() == !row.signsOut; }));
        // For the rows that stay signed in the wait above succeeds at once. This pause gives a
        // wrong, late sign-out time to happen before the state is checked again.
        TestEnvironment::spin(50ms);
        EXPECT_EQ(window.isLoggedIn(), !row.signsOut);
        EXPECT_EQ(window.showLoginView(), row.signsOut);
        EXPECT_EQ(settings().contains(UserManager::TokenKey), !row.signsOut);
        EXPECT_EQ(settings().string(UserManager::PhoneKey), row.signsOut ? std::nullopt : std::optional<QString>(kPhone));
        EXPECT_EQ(window.userPhone(), row.signsOut ? QString() : kPhone);
        EXPECT_EQ(sheet(), row.signsOut ? QStringLiteral("login") : QString());
        // None of the replies holds a readable user, so the shared user stays empty in every row.
        EXPECT_EQ(UserManager::shared().userInfoV2(), std::nullopt);
    }
}

// Runs four cases: a good reply and a refusal, each arriving after a sign-out alone and after
// another login. Neither reply may touch the state that has replaced the login it was asked for.
TEST_F(ContentViewModelTest, AReplyForALoginThatIsGoneChangesNothing)
{
    // The user signs out, or signs out and another signs in, while the first login's fetch is
    // under way.
    for (const QByteArray& body : {QByteArray(R"({"code":0,"data":{"id":"u1","generate_words_total":12000}})"),
                                   QByteArray(R"({"code":401,"msg":"expired"})")}) {
        for (const bool someoneElse : {true, false}) {
            SCOPED_TRACE(body.toStdString() + (someoneElse ? " someone else" : " signed out"));
            server().clearRequests();
            FakeApiServer::Reply reply = FakeApiServer::json(body);
            reply.fault = FakeApiServer::Fault::Delay;
            // Long enough for the login to change between the request's arrival at the server and
            // its reply.
            reply.delay = 300ms;
            server().setReply("GET", QStringLiteral("auth/mev2"), reply);
            signIn();
            // The previous pass may have left "u2" in the shared manager, which would spoil the
            // has_value() check below.
            UserManager::shared().setUserInfoV2(std::nullopt);
            const qsizetype logStart = log().size();
            ContentViewModel& window = make();
            window.appear();
            ASSERT_TRUE(waitUntil([&] { return server().requests(QStringLiteral("auth/mev2")).size() == 1; }));
            window.logout();
            if (someoneElse) {
                window.requestLogin();
                // The phone number is the same and only the token differs, so the number cannot
                // tell the two logins apart. The store is written before the sheet is dismissed,
                // because that is when the model reads it.
                signIn(kPhone, QStringLiteral("tok-2"));
                window.dismissLoginSheet();
                UserManager::shared().setUserInfoV2(User{.id = QStringLiteral("u2")});
            }
            // This line shows that the late reply has come in and been dropped. Checking earlier
            // would pass simply because nothing had arrived yet.
            ASSERT_TRUE(waitUntil([&] { return log().mid(logStart).contains(QStringLiteral("[UserManager] 登录已变更")); }));
            // The success and failure lines both begin with this text, so its absence rules out
            // both.
            EXPECT_FALSE(log().mid(logStart).contains(QStringLiteral("获取用户信息")));
            EXPECT_EQ(UserManager::shared().userInfoV2().has_value(), someoneElse);
            EXPECT_EQ(window.isLoggedIn(), someoneElse) << "the new login stays";
            EXPECT_FALSE(window.showLoginView());
            EXPECT_EQ(settings().string(UserManager::TokenKey),
                      someoneElse ? std::optional<QString>(QStringLiteral("tok-2")) : std::nullopt);
        }
    }
}

TEST_F(ContentViewModelTest, ALoginThatCompletesAfterItsSheetClosedSignsTheWindowIn)
{
    // The reply's phone number differs from the one typed below, so finding 13900139000 in the
    // window proves that it came from the server's answer.
    FakeApiServer::Reply late = FakeApiServer::json(R"({"code":0,"data":{"token":"tok-late","phone":"13900139000"}})");
    late.fault = FakeApiServer::Fault::Delay;
    // Keeps the reply back until the inner block has ended and the login model is destroyed.
    late.delay = 300ms;
    server().setReply("POST", QStringLiteral("auth/login/sms"), late);
    server().setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(kUserReply));
    signIn(std::nullopt, std::nullopt);
    ContentViewModel& window = make();
    ASSERT_EQ(sheet(), QStringLiteral("login"));
    {
        LoginViewModel login; // the sheet's model, gone with the sheet
        login.setPhoneNumber(kPhone);
        login.setVerificationCode(QStringLiteral("1234"));
        login.login();
        window.dismissLoginSheet();
    }
    // At dismissal no phone number was stored yet, so closing the sheet alone signs nobody in.
    EXPECT_FALSE(window.isLoggedIn());
    ASSERT_TRUE(waitUntil([&] { return window.isLoggedIn(); }));
    EXPECT_EQ(window.userPhone(), QStringLiteral("13900139000"));
    EXPECT_FALSE(window.showLoginView());
    EXPECT_EQ(sheet(), QString());
}

TEST_F(ContentViewModelTest, Notifications)
{
    signIn();
    ContentViewModel& window = make();
    NotificationCenter& center = NotificationCenter::defaultCenter();

    // Posted before appear(), so neither the selection nor the queue may react to it.
    center.post(NotificationNames::SwitchToSettingsTab);
    runLater();
    EXPECT_EQ(window.selectedMenuItem(), MenuItem::Dashboard) << "observed from the first appearance on";

    window.appear();
    // Picks a page that is neither the default nor the settings, and with animation, so that both
    // the change of page and the switch to no animation can be seen below.
    window.select(MenuItem::Testing, true);
    center.post(NotificationNames::SwitchToSettingsTab);
    EXPECT_EQ(window.selectedMenuItem(), MenuItem::Testing) << "a turn later";
    // The model hands the switch to its `later` dependency, so the selection moves only when the
    // queue is run.
    runLater();
    EXPECT_EQ(window.selectedMenuItem(), MenuItem::Settings);
    EXPECT_FALSE(window.selectionAnimated());
    EXPECT_TRUE(log().contains(QStringLiteral("收到切换到设置Tab的通知")));

    center.post(NotificationNames::NetworkError);
    EXPECT_TRUE(window.isLoggedIn()) << "a network error only logs";
    EXPECT_TRUE(log().contains(QStringLiteral("收到网络错误通知")));

    center.post(NotificationNames::Logout);
    EXPECT_FALSE(window.isLoggedIn());
    // The notification brings up the sign-in, unlike the model's own logout(), which opens no
    // sheet.
    EXPECT_TRUE(window.showLoginView());
    EXPECT_EQ(window.userPhone(), QString());
    EXPECT_FALSE(settings().contains(UserManager::TokenKey));
    EXPECT_FALSE(settings().contains(UserManager::PhoneKey));

    // Fills the store again, so that an observer left behind by the destroyed model would be
    // noticed by removing the token.
    signIn();
    model.reset();
    center.post(NotificationNames::Logout);
    center.post(NotificationNames::SwitchToSettingsTab);
    runLater();
    EXPECT_TRUE(settings().contains(UserManager::TokenKey)) << "a model that is gone observes nothing";
}

TEST_F(ContentViewModelTest, TheOnboardingOpensAtTheFirstAppearanceWhenDue)
{
    struct Row {
        const char* what;
        std::optional<bool> completed;
        std::optional<bool> needsRestart;
        bool opens;
    };
    // The onboarding is due when it was never completed, or when the relaunch flag is true even
    // though it was completed. A stored false for the flag does not hold it back.
    for (const Row& row : {Row{"never completed", std::nullopt, std::nullopt, true},
                           Row{"completed", true, std::nullopt, false},
                           Row{"completed, relaunched", true, true, true},
                           Row{"not completed, relaunch flag false", false, false, true}}) {
        SCOPED_TRACE(row.what);
        signIn();
        // Overrides the completed state that SetUp stores; nullopt clears the key for the first
        // row.
        settings().set(PermissionOnboardingViewModel::OnboardingCompletedKey,
                       row.completed ? std::optional<SettingsStore::Value>(*row.completed) : std::nullopt);
        settings().set(PermissionOnboardingViewModel::NeedsRestartKey,
                       row.needsRestart ? std::optional<SettingsStore::Value>(*row.needsRestart) : std::nullopt);
        ContentViewModel& window = make();
        EXPECT_FALSE(window.showPermissionOnboarding()) << "not before it appears";
        window.appear();
        EXPECT_EQ(window.showPermissionOnboarding(), row.opens);
        EXPECT_EQ(sheet(), row.opens ? QStringLiteral("onboarding") : QString());
        EXPECT_FALSE(settings().boolean(PermissionOnboardingViewModel::NeedsRestartKey)) << "the flag is consumed";
        // A flag that was true is removed from the store, not just set to false.
        if (row.needsRestart.value_or(false)) {
            EXPECT_FALSE(settings().contains(PermissionOnboardingViewModel::NeedsRestartKey));
        }

        // The check is once per window.
        window.dismissOnboardingSheet();
        // Sets the flag again to show that the second appearance neither opens the onboarding nor
        // consumes the flag.
        settings().setBool(PermissionOnboardingViewModel::NeedsRestartKey, true);
        window.appear();
        EXPECT_FALSE(window.showPermissionOnboarding());
        EXPECT_TRUE(settings().boolean(PermissionOnboardingViewModel::NeedsRestartKey));
        settings().remove(PermissionOnboardingViewModel::NeedsRestartKey);
    }
}

TEST_F(ContentViewModelTest, OneSheetAtATimeTheSignInFirst)
{
    signIn(std::nullopt, std::nullopt);
    // Undoes SetUp's completed flag, so that both sheets are due at the same appearance.
    settings().remove(PermissionOnboardingViewModel::OnboardingCompletedKey);
    ContentViewModel& window = make();
    window.appear();
    EXPECT_TRUE(window.showLoginView());
    EXPECT_TRUE(window.showPermissionOnboarding());
    // Both flags are true, yet only the login has its sheet; the onboarding waits for it to close.
    EXPECT_EQ(sheet(), QStringLiteral("login"));

    QPointer<QObject> login = window.loginSheet();
    // The number has to be in the store before the dismissal, which reads it to decide whether the
    // user is signed in.
    signIn();
    window.dismissLoginSheet();
    EXPECT_TRUE(window.isLoggedIn()) << "the sheet closed with a phone number stored";
    EXPECT_EQ(window.userPhone(), kPhone);
    EXPECT_EQ(sheet(), QStringLiteral("onboarding"));
    // The closed model is deleted later, not at once. Sending the deferred deletions by hand
    // stands for the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(login.isNull()) << "the closed sheet's model goes";

    // A sign-out while the onboarding shows waits for it.
    NotificationCenter::defaultCenter().post(NotificationNames::Logout);
    // The sign-out does not replace the sheet that is already showing; the login follows when the
    // onboarding is dismissed.
    EXPECT_EQ(sheet(), QStringLiteral("onboarding"));
    window.dismissOnboardingSheet();
    EXPECT_EQ(sheet(), QStringLiteral("login"));

    // Closed without a sign-in: still signed out, and asked again at the next appearance.
    window.dismissLoginSheet();
    EXPECT_FALSE(window.isLoggedIn());
    EXPECT_EQ(sheet(), QString());
    window.appear();
    EXPECT_EQ(sheet(), QStringLiteral("login"));

    // The key now exists but holds an empty string, the same case that creation treats as signed
    // out.
    settings().setString(UserManager::PhoneKey, QString());
    window.dismissLoginSheet();
    EXPECT_FALSE(window.isLoggedIn()) << "an empty phone number is no sign-in";
}

// The sheet on its way out can still read its model: it goes on the next turn of the event loop.
TEST_F(ContentViewModelTest, AClosedSheetsModelLivesUntilTheNextTurn)
{
    signIn(std::nullopt, std::nullopt);
    ContentViewModel& window = make();
    window.appear();
    ASSERT_EQ(sheet(), QStringLiteral("login"));
    QPointer<QObject> login = window.loginSheet();
    window.dismissLoginSheet();
    // The model lets go of the object at once, while the object itself lives on until its deferred
    // deletion is delivered below.
    EXPECT_EQ(window.loginSheet(), nullptr);
    EXPECT_FALSE(login.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(login.isNull());
}

TEST_F(ContentViewModelTest, TheUserMenuAndItsSignOut)
{
    signIn();
    ContentViewModel& window = make();
    EXPECT_EQ(window.maskedUserPhone(), QStringLiteral("138****8000"));
    // The argument says whether the change is animated, not whether the menu opens; each call
    // flips the menu.
    window.toggleUserMenu(true);
    EXPECT_TRUE(window.showUserMenu());
    EXPECT_TRUE(window.userMenuAnimated());
    window.toggleUserMenu(false);
    EXPECT_FALSE(window.showUserMenu());
    EXPECT_FALSE(window.userMenuAnimated());
    window.toggleUserMenu(false);
    // The menu was just opened without animation, so the true value checked below comes from
    // closeUserMenu itself.
    window.closeUserMenu();
    EXPECT_FALSE(window.showUserMenu());
    EXPECT_TRUE(window.userMenuAnimated());

    window.toggleUserMenu(true);
    window.logout();
    EXPECT_FALSE(window.isLoggedIn());
    EXPECT_FALSE(window.showUserMenu());
    EXPECT_FALSE(window.showLoginView()) << "the menu's sign-out opens no sheet";
    EXPECT_FALSE(settings().contains(UserManager::TokenKey));
    EXPECT_FALSE(settings().contains(UserManager::PhoneKey));
    // After a sign-out from the menu the login sheet comes only when it is asked for.
    window.requestLogin();
    EXPECT_EQ(sheet(), QStringLiteral("login"));
}

TEST_F(ContentViewModelTest, EachSelectionMakesAFreshPageModel)
{
    signIn();
    ContentViewModel& window = make();
    EXPECT_EQ(window.pageSource(), QStringLiteral("0.qml"));
    EXPECT_EQ(window.sidebarItems().size(), 4);
    EXPECT_EQ(window.sidebarItems().at(2).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("热词"));

    window.select(MenuItem::Hotwords, true);
    EXPECT_TRUE(window.selectionAnimated());
    EXPECT_EQ(window.pageSource(), QStringLiteral("3.qml"));
    // The page is declared before the model it adopts. As the QObject parent it deletes that model
    // when it goes out of scope, so the test must not delete `first` itself.
    QObject page;
    QObject* first = window.makePageModel();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("热词"));
    window.adoptPageModel(first, &page);
    EXPECT_EQ(first->parent(), &page);
    // Each call makes a new object for the same selection; the caller has to pass it to
    // adoptPageModel, which settles who deletes it.
    QPointer<QObject> second = window.makePageModel();
    EXPECT_NE(second.data(), first);
    window.adoptPageModel(second, nullptr);
    // Checked without running the event loop: with a null page the model is deleted during the
    // call.
    EXPECT_TRUE(second.isNull()) << "a model without a page goes";

    window.select(MenuItem::RecordingHistory, false);
    EXPECT_EQ(window.pageSource(), QStringLiteral("History.qml"));
    // The empty factory that make() gives the history page leads to a null model, so callers have
    // to expect null here.
    EXPECT_EQ(window.makePageModel(), nullptr) << "a page without a model";
}
