/*
 * Runs the login view model against a scripted API server and checks what each action leaves in
 * the settings store, the shared UserManager, the log, stdout and the posted notifications. The
 * fixture's helpers start a request and wait until the model's busy flag drops, so the assertions
 * after them see the reply already handled. In a sign-in the login reply stores token and phone
 * and ends the loading, and the user record is fetched after that with the new token, so tests
 * that look at the record wait a second time. Settings and the cached record outlive a single
 * model, which is why several cases reset them before building the next one.
 */
#include "ui/pages/login/LoginViewModel.h"

#include "base/NotificationCenter.h"
#include "services/UserManager.h"
#include "support/ApiTestFixture.h"
#include "support/NotificationRecorder.h"
#include "util/NotificationNames.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// Passes the phone rule, so the helpers get beyond validation and a request really goes out.
const QString kPhone = QStringLiteral("13800138000");
const QString kCode = QStringLiteral("1234");

// The helpers use EXPECT and not ASSERT, so a wait that times out is recorded and the test still
// runs on into its own assertions.
class LoginViewModelTest : public ApiTestFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The cached record is then cleared because UserManager is one
        // shared object, and a record cached by an earlier test would make checks for an empty
        // cache meaningless.
        ApiTestFixture::SetUp();
        UserManager::shared().setUserInfoV2(std::nullopt);
    }

    // Emits the timer's timeout signal by name, so a minute of countdown passes without waiting.
    // The signal goes out whether or not the timer is active. The accessor returns a const
    // reference and invokeMethod needs a mutable object, hence the cast.
    static void tick(LoginViewModel& model, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QMetaObject::invokeMethod(const_cast<QTimer*>(&model.countdownTimer()), "timeout");
    }

    // Sends a code and waits for the reply to reach the model.
    void sendCode(LoginViewModel& model)
    {
        model.setPhoneNumber(kPhone);
        model.sendVerificationCode();
        // The flag has to be up as soon as the call returns. If it were not, the wait below would
        // succeed at once, before any reply had come.
        EXPECT_TRUE(model.isSendingCode());
        EXPECT_TRUE(waitUntil([&] { return !model.isSendingCode(); }));
    }

    // Wraps the data in a success envelope: {"token":"t"} is sent as
    // {"code":0,"data":{"token":"t"}}. The argument is pasted in as it is, so it must be valid
    // JSON itself.
    void replyToLogin(const QByteArray& data)
    {
        server().setReply("POST", QStringLiteral("auth/login/sms"), FakeApiServer::json(R"({"code":0,"data":)" + data + "}"));
    }
    // Takes the whole body and the HTTP status, unlike replyToLogin, so that a failed fetch can be
    // scripted too.
    void replyToUser(const QByteArray& body, int status = 200)
    {
        server().setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(body, status));
    }

    // Types phone and code and logs in; waits for the login reply.
    void logIn(LoginViewModel& model)
    {
        model.setPhoneNumber(kPhone);
        model.setVerificationCode(kCode);
        model.login();
        EXPECT_TRUE(model.isLoading());
        // Loading ends with the login reply, not with the user record. The fetch of the record can
        // still be under way when this returns, so a test that needs its outcome must wait for
        // that separately.
        EXPECT_TRUE(waitUntil([&] { return !model.isLoading(); }));
    }
};

} // namespace

// The cases pin down a rule of exactly eleven characters: an ASCII 1, an ASCII second digit that
// may not be 2, then nine decimal digits of any script. Nothing is trimmed, so a space in front or
// a newline at the end is refused. The newline row matters because a regular expression ending in
// $ would accept it.
TEST(LoginRules, PhoneNumbers)
{
    const std::pair<const char16_t*, bool> cases[] = {
        {u"13800138000", true},
        {u"19912345678", true},
        {u"13８００１３８０００", true},   // full-width after the first two digits
        {u"13٨٠٠١٣٨٠٠٠", true},          // Arabic-Indic digits
        {u"", false},
        {u"+8613800138000", false},
        {u"138 0013 8000", false},
        {u" 13800138000", false},
        {u"12800138000", false},          // second digit 2
        {u"1380013800", false},           // 10 digits
        {u"138001380001", false},
        {u"13800138000\n", false},
        {u"１３８００１３８０００", false}, // the first two must be ASCII
        {u"1380013800a", false},
        {u"1380013800四", false},
    };
    for (const auto& [phone, valid] : cases)
        EXPECT_EQ(LoginViewModel::matchesPhoneRule(QString::fromUtf16(phone)), valid) << QString::fromUtf16(phone).toStdString();
}

TEST(LoginRules, Codes)
{
    const std::pair<const char16_t*, bool> cases[] = {
        {u"0000", true},  {u"１２３４", true}, {u"四四四四", true}, {u"一二三四", true}, {u"١٢٣٤", true},
        {u"1\u03082 34", false}, {u"1\u0308234", true}, // a digit with a combining mark is one character
        {u"", false},     {u"123", false},    {u"12345", false},  {u"12a4", false},   {u"abcd", false},
        {u"12 4", false}, {u"1234\n", false},
    };
    for (const auto& [code, valid] : cases)
        EXPECT_EQ(LoginViewModel::matchesCodeRule(QString::fromUtf16(code)), valid) << QString::fromUtf16(code).toStdString();
}

TEST_F(LoginViewModelTest, ACodeSentStartsTheCountdown)
{
    server().setReply("POST", QStringLiteral("auth/sms/code"), FakeApiServer::json(R"({"code":0,"data":true})"));
    LoginViewModel model;
    // The capture starts before the request because the success line is printed when the reply is
    // handled, which happens inside sendCode.
    testing::internal::CaptureStdout();
    sendCode(model);
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(printed.contains(QStringLiteral("验证码发送成功: true")));
    // value(0) yields a default-made request when none was received, so a request that never came
    // fails the comparison instead of reading past the end of the list.
    EXPECT_EQ(server().requests(QStringLiteral("auth/sms/code")).value(0).body, QByteArray(R"({"phone":"13800138000"})"));
    EXPECT_EQ(model.errorMessage(), QString());
    EXPECT_EQ(model.countdownSeconds(), 60);
    EXPECT_EQ(model.sendCodeButtonTitle(), QStringLiteral("60秒"));
    EXPECT_TRUE(model.isSendCodeButtonDisabled());
    EXPECT_TRUE(model.countdownTimer().isActive());
    EXPECT_EQ(model.countdownTimer().interval(), 1000);

    // 60 - 59 leaves 1, so the restart below happens while the countdown is still running.
    tick(model, 59);
    EXPECT_EQ(model.countdownSeconds(), 1);
    // A second code while the countdown runs starts it again, on the one timer.
    sendCode(model);
    EXPECT_EQ(model.countdownSeconds(), 60);
    // Looks through the model's child objects, because tick fires only the timer the accessor
    // returns and would not reveal a second one left behind by the restart.
    EXPECT_EQ(model.findChildren<QTimer*>().size(), 1);
    tick(model);
    EXPECT_EQ(model.countdownSeconds(), 59);

    tick(model, 59);
    EXPECT_EQ(model.countdownSeconds(), 0);
    EXPECT_TRUE(model.countdownTimer().isActive()) << "it stops on the tick after 0";
    EXPECT_EQ(model.sendCodeButtonTitle(), QStringLiteral("获取验证码"));
    EXPECT_FALSE(model.isSendCodeButtonDisabled());
    // This is the 61st tick since the restart: one took 60 to 59, the next 59 reached 0, and this
    // one finds 0, stops the timer and leaves the count at 0 instead of going to -1.
    tick(model);
    EXPECT_FALSE(model.countdownTimer().isActive());
    EXPECT_EQ(model.countdownSeconds(), 0);
}

TEST_F(LoginViewModelTest, ACodeNotSentShowsWhy)
{
    struct Case {
        FakeApiServer::Reply reply;
        QString error;
    };
    // The text depends on how far the reply could be read. A refusal with a message shows that
    // message, one without falls back to the unknown-error text even under HTTP 500, and a body
    // that is not JSON is reported as a network failure. A success code with data false counts as
    // not sent.
    const Case cases[] = {
        {FakeApiServer::json(R"({"code":0,"data":false})"), QStringLiteral("发送验证码API调用返回失败")},
        {FakeApiServer::json(R"({"code":1001,"msg":"发送太频繁"})"), QStringLiteral("发送太频繁")},
        {FakeApiServer::json(R"({"code":1001})", 500), QStringLiteral("未知错误")},
        {FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer), QStringLiteral("请求超时: 服务器响应时间超过60秒")},
        {FakeApiServer::json("<html>busy</html>", 502), QStringLiteral("网络请求失败: 未能读取数据，因为它的格式不正确。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        server().setReply("POST", QStringLiteral("auth/sms/code"), c.reply);
        useClientTimeoutFor(c.reply);
        LoginViewModel model;
        testing::internal::CaptureStdout();
        sendCode(model);
        EXPECT_FALSE(QString::fromStdString(testing::internal::GetCapturedStdout()).contains(QStringLiteral("验证码发送成功")));
        // Only the start of the message is compared, so text that follows it does not fail the
        // case.
        EXPECT_TRUE(model.errorMessage().startsWith(c.error)) << model.errorMessage().toStdString();
        EXPECT_EQ(model.countdownSeconds(), 0);
        EXPECT_FALSE(model.countdownTimer().isActive());
        EXPECT_FALSE(model.isSendCodeButtonDisabled());
    }

    pointApiAt(refusingBaseUrl());
    LoginViewModel offline;
    sendCode(offline);
    EXPECT_EQ(offline.errorMessage(), QStringLiteral("网络请求失败: 未能连接到服务器 127.0.0.1，请检查网络连接，或稍后重试。"));

    // A malformed config.json is shown from the start, and no server is asked in its place.
    server().clearRequests();
    const Error malformed{.domain = AppConfig::ErrorDomain, .code = 1,
                          .description = QStringLiteral("配置文件 ~/.config/vorlin/config.json 无效: 未知的键 \"api_key\"")};
    // The configuration is passed together with the error and has only webSiteUrl filled in; its
    // other fields keep their default values.
    AppConfig::setCurrentForTesting(AppConfig{.webSiteUrl = AppConfig::defaults().webSiteUrl}, malformed);
    LoginViewModel misconfigured;
    EXPECT_EQ(misconfigured.configurationProblem(), malformed.description);
    // The problem and the error message are kept apart. The problem can be read from construction
    // on, and it becomes the error message only when a request is attempted.
    EXPECT_EQ(misconfigured.errorMessage(), QString());
    sendCode(misconfigured);
    EXPECT_EQ(misconfigured.errorMessage(), malformed.description) << "the file's own words, not a network failure";
    EXPECT_TRUE(server().requests().isEmpty());
    // The configuration is shared by all models, so it is pointed back at the test server. A model
    // built afterwards reports no problem, which shows that the text is not carried over from the
    // earlier model.
    pointApiAt(server().baseUrl());
    EXPECT_EQ(LoginViewModel().configurationProblem(), QString());

    // An invalid phone sends nothing.
    server().clearRequests();
    LoginViewModel model;
    model.setPhoneNumber(QStringLiteral("+8613800138000"));
    model.sendVerificationCode();
    EXPECT_EQ(model.errorMessage(), QStringLiteral("请输入有效的11位手机号码"));
    EXPECT_FALSE(model.isSendingCode());
    // Nothing signals that a request was not made, so the event loop runs for a moment to let a
    // stray one arrive before the list is checked.
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(server().requests().isEmpty());
}

// The button goes by length alone: it is enabled for 0 or 11 characters and disabled for any other
// length tested. Ten digits and an emoji are 12 UTF-16 units but 11 characters, so the button is
// enabled, and so it is for ten digits and an e with a combining accent. Whether the text is a
// phone number is left to the rule applied on sending.
TEST_F(LoginViewModelTest, TheSendButtonCountsCharacters)
{
    LoginViewModel model;
    const std::pair<const char16_t*, bool> cases[] = {
        {u"", false}, {u"1", true}, {u"1380013800", true}, {u"13800138000", false}, {u"１３８００１３８０００", false},
        {u"138001380001", true}, {u"1380013800👍", false}, {u"1380013800\u0065\u0301", false},
    };
    for (const auto& [phone, disabled] : cases) {
        model.setPhoneNumber(QString::fromUtf16(phone));
        EXPECT_EQ(model.isSendCodeButtonDisabled(), disabled) << QString::fromUtf16(phone).toStdString();
    }
}

TEST_F(LoginViewModelTest, ALoginStoresTheTokenBeforeTheUserIsFetched)
{
    replyToLogin(R"({"token":"tok-new","phone":"13800138000","userId":"u1"})");
    // Of the record the log shows the id and the phone as the sidebar does; an id that looks like a
    // placeholder moves nothing.
    replyToUser(R"({"code":0,"data":{"id":"u%1","nick":"小蜗牛喵","phone":"13800138000","email":"zq@example.org","generate_words_total":1200}})");
    // The recorder and the signal spy are set up before the login, so neither can miss an event
    // that arrives while logIn is waiting.
    NotificationRecorder notifications({NotificationNames::LoginSuccess});
    LoginViewModel model;
    QSignalSpy dismissals(&model, &LoginViewModel::dismissRequested);
    model.setInviteCode(QStringLiteral("INV9"));
    logIn(model);

    EXPECT_EQ(settings().string(UserManager::TokenKey), QStringLiteral("tok-new"));
    EXPECT_EQ(settings().string(UserManager::PhoneKey), kPhone);
    // The login reply carried a userId, but only the token and the phone are taken from it into
    // the settings.
    EXPECT_FALSE(settings().contains(UserManager::IdKey));
    EXPECT_TRUE(model.isLoggedIn());
    EXPECT_EQ(model.userPhone(), kPhone);
    EXPECT_EQ(model.errorMessage(), QString());
    // The sheet is dismissed on the login reply, so one dismissal is expected here, before the
    // wait for LoginSuccess.
    EXPECT_EQ(dismissals.size(), 1);

    ASSERT_TRUE(waitUntil([&] { return notifications.count(NotificationNames::LoginSuccess) == 1; }));
    const auto requests = server().requests();
    // ASSERT, because the lines below index the list and must not run with fewer than two
    // requests.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].relativePath, QStringLiteral("auth/login/sms"));
    // The parsed objects are compared, so the order of the keys is free, but a missing or
    // additional field fails the test.
    EXPECT_EQ(requests[0].json(), (QJsonObject{{"phone", kPhone}, {"code", kCode}, {"invite_code", "INV9"}}));
    EXPECT_EQ(requests[1].relativePath, QStringLiteral("auth/mev2"));
    // The header shows that the token from the login reply was already in use when the second
    // request was built.
    EXPECT_EQ(requests[1].header("Authorization"), QByteArray("Bearer tok-new"));
    EXPECT_EQ(UserManager::shared().userInfoV2().value().generatewords_total, 1200u);
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("performLogin - 获取用户信息成功: User(id: \"u%1\", phone: \"138****8000\")\n")))
        << text.toStdString();
    for (const QString& personal : {kPhone, QStringLiteral("小蜗牛喵"), QStringLiteral("zq@example.org"), QStringLiteral("INV9")})
        EXPECT_FALSE(text.contains(personal)) << personal.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("tok-new")));
    // The code is searched for with its quotes, since the bare digits 1234 could turn up in an
    // unrelated number in the log.
    EXPECT_FALSE(text.contains(QLatin1Char('"') + kCode + QLatin1Char('"')));
}

TEST_F(LoginViewModelTest, AFailedUserFetchStillSignsIn)
{
    replyToLogin(R"({"token":"tok-new","phone":"13800138000"})");
    replyToUser(R"({"code":500,"msg":"busy"})", 500);
    NotificationRecorder notifications({NotificationNames::LoginSuccess});
    LoginViewModel model;
    testing::internal::CaptureStdout();
    logIn(model);
    // The failure is printed on the main thread once the reply has come.
    QString printed;
    // Fetching the captured output also ends the capture, so each poll adds what was printed so
    // far and starts a new one. The text is collected in printed because the expected line may
    // arrive in any of the polls.
    EXPECT_TRUE(waitUntil([&] {
        printed += QString::fromStdString(testing::internal::GetCapturedStdout());
        testing::internal::CaptureStdout();
        return printed.contains(QStringLiteral("获取用户信息失败: API错误: busy"));
    }));
    // Ends the capture that the last poll started; Google Test allows only one stdout capture at a
    // time.
    testing::internal::GetCapturedStdout();
    // LoginSuccess stays out although the user is signed in, because it is tied to the fetched
    // record and not to the token.
    EXPECT_EQ(notifications.count(NotificationNames::LoginSuccess), 0);
    EXPECT_TRUE(model.isLoggedIn());
    EXPECT_EQ(model.errorMessage(), QString());
    EXPECT_EQ(settings().string(UserManager::TokenKey), QStringLiteral("tok-new"));
    EXPECT_EQ(UserManager::shared().userInfoV2(), std::nullopt);
}

TEST_F(LoginViewModelTest, AFailedLoginKeepsTheFieldsAndStoresNothing)
{
    // The server's message is the user's text; the log keeps the reply as it came.
    const std::pair<FakeApiServer::Reply, QString> cases[] = {
        {FakeApiServer::json(R"({"code":1002,"msg":"验证码错误"})"), QStringLiteral("验证码错误")},
        {FakeApiServer::json(R"({"code":1002,"msg":" "})"), QStringLiteral("未知错误")},
        {FakeApiServer::json(R"({"code":1002})"), QStringLiteral("未知错误")},
        {FakeApiServer::json(R"({"code":0})"), QStringLiteral("未知错误")},
        {FakeApiServer::json(R"({"code":0,"data":{"phone":"1"}})"), QStringLiteral("未知错误")},
        {FakeApiServer::json(R"({"code":0,"data":{"token":null,"phone":"1"}})"), QStringLiteral("未知错误")},
        {FakeApiServer::json(R"({"code":0,"data":{"token":"","phone":"1"}})"), QStringLiteral("未知错误")},
    };
    // A code of 0 is not enough for a sign-in: a token that is missing, null or empty fails like a
    // refusal. A message of only blanks is treated as if there were none.
    for (const auto& [reply, error] : cases) {
        SCOPED_TRACE(reply.body.toStdString());
        server().setReply("POST", QStringLiteral("auth/login/sms"), reply);
        LoginViewModel model;
        logIn(model);
        EXPECT_EQ(model.errorMessage(), error);
        EXPECT_EQ(model.phoneNumber(), kPhone);
        EXPECT_EQ(model.verificationCode(), kCode);
        EXPECT_FALSE(model.isLoggedIn());
        EXPECT_FALSE(settings().contains(UserManager::TokenKey));
        EXPECT_FALSE(settings().contains(UserManager::PhoneKey));
    }
    EXPECT_TRUE(log().contains(QStringLiteral(R"(响应数据: {"code":1002,"msg":"验证码错误"})")));

    server().clearRequests();
    LoginViewModel model;
    model.setPhoneNumber(kPhone);
    model.setVerificationCode(QStringLiteral("12a4"));
    model.login();
    EXPECT_EQ(model.errorMessage(), QStringLiteral("请输入4位验证码"));
    // The code is still 12a4 here, yet the phone's message appears: the phone is checked before
    // the code.
    model.setPhoneNumber(QStringLiteral("12800138000"));
    model.login();
    EXPECT_EQ(model.errorMessage(), QStringLiteral("请输入有效的11位手机号码"));
    EXPECT_FALSE(model.isLoading());
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(LoginViewModelTest, AReplyWithoutAPhoneKeepsTheTypedOne)
{
    replyToUser(R"({"code":0,"data":{}})");
    for (const QByteArray& data : {QByteArray(R"({"token":"t"})"), QByteArray(R"({"token":"t","phone":""})")}) {
        replyToLogin(data);
        // Without this the phone stored in the first round would satisfy the check in the second,
        // even if that login stored nothing.
        settings().remove(UserManager::PhoneKey);
        LoginViewModel model;
        QSignalSpy dismissals(&model, &LoginViewModel::dismissRequested);
        logIn(model);
        EXPECT_EQ(settings().string(UserManager::PhoneKey), kPhone) << data.toStdString();
        EXPECT_EQ(model.userPhone(), kPhone);
        EXPECT_TRUE(model.isLoggedIn());
        EXPECT_EQ(dismissals.size(), 1);
    }
}

TEST_F(LoginViewModelTest, ALoginThatOutlivesItsModelStillSignsIn)
{
    FakeApiServer::Reply slow = FakeApiServer::json(R"({"code":0,"data":{"token":"tok-late","phone":"13900139000"}})");
    slow.fault = FakeApiServer::Fault::Delay;
    slow.delay = 200ms;
    server().setReply("POST", QStringLiteral("auth/login/sms"), slow);
    replyToUser(R"({"code":0,"data":{"generate_words_total":5}})");
    NotificationRecorder notifications({NotificationNames::LoginSuccess});
    {
        // The model goes out of scope right after login, while the reply is held back for 200 ms.
        // Storing the token, fetching the record and posting the notification must therefore not
        // depend on the model being alive.
        LoginViewModel model;
        model.setPhoneNumber(kPhone);
        model.setVerificationCode(kCode);
        model.login();
    }
    ASSERT_TRUE(waitUntil([&] { return notifications.count(NotificationNames::LoginSuccess) == 1; }));
    EXPECT_EQ(settings().string(UserManager::TokenKey), QStringLiteral("tok-late"));
    // The reply's phone differs from the typed one on purpose: when the reply has a phone, that
    // one is stored.
    EXPECT_EQ(settings().string(UserManager::PhoneKey), QStringLiteral("13900139000"));
    EXPECT_EQ(server().requests(QStringLiteral("auth/mev2")).value(0).header("Authorization"), QByteArray("Bearer tok-late"));
    EXPECT_EQ(UserManager::shared().userInfoV2().value().generatewords_total, 5u);
}

TEST_F(LoginViewModelTest, FieldsStateAndLogout)
{
    LoginViewModel model;
    // Phone and code are both empty here, and again the phone's message is the one shown.
    model.login();
    EXPECT_EQ(model.errorMessage(), QStringLiteral("请输入有效的11位手机号码"));
    model.setVerificationCode(QStringLiteral("1"));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("请输入有效的11位手机号码")) << "code edits keep the error";
    model.setPhoneNumber(QStringLiteral("1"));
    EXPECT_EQ(model.errorMessage(), QString());

    struct Case {
        std::optional<QString> token;
        std::optional<QString> phone;
        bool loggedIn;
    };
    // Being signed in takes a non-empty token and a phone entry that exists, though the entry may
    // be empty. A token without the entry does not count, and then no phone is shown either.
    const Case cases[] = {
        {std::nullopt, kPhone, false}, {QString(), kPhone, false}, {QStringLiteral("t"), std::nullopt, false},
        {QStringLiteral("t"), QString(), true}, {QStringLiteral("t"), kPhone, true},
    };
    for (const Case& c : cases) {
        SettingsManager::set(c.token ? std::optional<SettingsStore::Value>(*c.token) : std::nullopt, UserManager::TokenKey);
        SettingsManager::set(c.phone ? std::optional<SettingsStore::Value>(*c.phone) : std::nullopt, UserManager::PhoneKey);
        // A new model for each case, because the sign-in state is read from the settings when the
        // model is built.
        LoginViewModel fresh;
        EXPECT_EQ(fresh.isLoggedIn(), c.loggedIn);
        EXPECT_EQ(fresh.userPhone(), c.loggedIn ? c.phone.value() : QString());
    }

    settings().setString(UserManager::NameKey, QStringLiteral("n"));
    settings().setString(UserManager::IdKey, QStringLiteral("u1"));
    UserManager::shared().setUserInfoV2(User{.id = QStringLiteral("u1")});
    NotificationRecorder notifications({NotificationNames::Logout});
    // Signed in because the last case of the loop left a token and a phone in the settings.
    // Reordering the cases would break the assertion below.
    LoginViewModel signedIn;
    ASSERT_TRUE(signedIn.isLoggedIn());
    signedIn.logout();
    EXPECT_FALSE(signedIn.isLoggedIn());
    EXPECT_EQ(signedIn.userPhone(), QString());
    EXPECT_EQ(notifications.count(NotificationNames::Logout), 1);
    for (const QString& key : {UserManager::TokenKey, UserManager::PhoneKey, UserManager::NameKey})
        EXPECT_FALSE(settings().contains(key)) << key.toStdString();
    // The id is not among the entries that logout removes.
    EXPECT_EQ(settings().string(UserManager::IdKey), QStringLiteral("u1"));
    EXPECT_TRUE(UserManager::shared().userInfoV2().has_value()) << "the model's logout leaves the cached record";
}

TEST_F(LoginViewModelTest, AUserRecordForALoginThatIsGoneIsNeitherCachedNorAnnounced)
{
    replyToLogin(R"({"token":"tok-new","phone":"13800138000"})");
    FakeApiServer::Reply late = FakeApiServer::json(R"({"code":0,"data":{"id":"u1","generate_words_total":12000}})");
    late.fault = FakeApiServer::Fault::Delay;
    // The delay leaves time to change the login while the request for the record is still
    // unanswered.
    late.delay = 300ms;
    server().setReply("GET", QStringLiteral("auth/mev2"), late);
    struct Case {
        const char* what;
        std::optional<QString> nextToken; // none: the sheet's sign-out
    };
    for (const Case& c : {Case{"signed out", std::nullopt}, Case{"signed in as someone else", QStringLiteral("tok-other")}}) {
        SCOPED_TRACE(c.what);
        server().clearRequests();
        UserManager::shared().setUserInfoV2(std::nullopt);
        NotificationRecorder notifications({NotificationNames::LoginSuccess});
        // The log keeps growing over both rounds, so only the text after this point is searched.
        // Otherwise the line from the first round would end the second round's wait too early.
        const qsizetype logStart = log().size();
        LoginViewModel model;
        logIn(model);
        // The request must have reached the server before the login changes. Only then does a
        // reply to the old token come back into a different login.
        ASSERT_TRUE(waitUntil([&] { return server().requests(QStringLiteral("auth/mev2")).size() == 1; }));
        if (c.nextToken) {
            settings().setString(UserManager::TokenKey, *c.nextToken);
            UserManager::shared().setUserInfoV2(User{.id = QStringLiteral("u2")});
        } else {
            model.logout();
        }
        // Waiting for this line proves that the late reply was handled, which gives the checks for
        // absent effects below their meaning.
        ASSERT_TRUE(waitUntil([&] { return log().mid(logStart).contains(QStringLiteral("[UserManager] 登录已变更")); }));
        EXPECT_EQ(notifications.count(NotificationNames::LoginSuccess), 0);
        EXPECT_FALSE(log().mid(logStart).contains(QStringLiteral("获取用户信息成功")));
        // After a sign-out the cache must stay empty; after the other sign-in it must still hold
        // u2, not the late u1.
        EXPECT_EQ(UserManager::shared().userInfoV2().has_value(), c.nextToken.has_value());
        if (c.nextToken) {
            EXPECT_EQ(UserManager::shared().userInfoV2()->id, QStringLiteral("u2"));
        }
    }
}
