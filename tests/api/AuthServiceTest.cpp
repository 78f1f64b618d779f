/*
 * Drives the login service against a fake server and checks both what goes out and how replies are
 * read. A test sets the reply for a method and path, calls the service with an Outcome's callback,
 * waits for it, then looks at the result, the recorded requests or the log. The last test needs no
 * server, as it turns ready-made errors into messages.
 */
#include "api/APIResponseError.h"
#include "api/AuthService.h"
#include "api/URLError.h"
#include "support/ApiTestFixture.h"

using AuthServiceTest = ApiTestFixture;

TEST_F(AuthServiceTest, RequestsCarryTheirBodies)
{
    server().setReply("POST", QStringLiteral("auth/login/sms"), FakeApiServer::json(R"({"code":0,"data":{"token":"t"}})"));
    server().setReply("POST", QStringLiteral("auth/sms/code"), FakeApiServer::json(R"({"code":0})"));
    server().setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(R"({"code":0,"data":{}})"));
    // Pairs an invite code with what the body should hold. No code and a null string both leave
    // the key out, while a single space goes out unchanged, so blank input is not trimmed.
    const std::pair<std::optional<QString>, std::optional<QString>> invites[] = {
        {std::nullopt, std::nullopt}, {QString(), std::nullopt}, {QStringLiteral(" "), QStringLiteral(" ")}};
    for (const auto& [given, sent] : invites) {
        // Empties the record so that index 0 below is this pass's login and not an earlier one.
        server().clearRequests();
        Outcome<Result<LoginResponse>> outcome;
        AuthService::shared().verifyCodeLogin(QStringLiteral("13800000000"), QStringLiteral("1234"), given, outcome.callback());
        ASSERT_TRUE(outcome.wait().ok());
        const QJsonObject body = server().requests().value(0).json();
        EXPECT_EQ(body.value(QStringLiteral("phone")).toString(), QStringLiteral("13800000000"));
        EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QStringLiteral("1234"));
        // A missing key also reads as an empty string, so this check is what tells a left-out code
        // from an empty one.
        EXPECT_EQ(body.contains(QStringLiteral("invite_code")), sent.has_value());
        EXPECT_EQ(body.value(QStringLiteral("invite_code")).toString(), sent.value_or(QString()));
    }
    server().clearRequests();
    Outcome<Result<bool>> sent;
    AuthService::shared().sendVerificationCode(QStringLiteral("139"), sent.callback());
    // The reply has code 0 and no data, which counts as true.
    EXPECT_TRUE(sent.wait().value());
    Outcome<Result<User>> me;
    AuthService::shared().meV2(me.callback());
    // An empty data object still decodes to a user, so missing fields are no failure.
    EXPECT_TRUE(me.wait().ok());
    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].body, QByteArray(R"({"phone":"139"})"));
    EXPECT_EQ(requests[1].method, QByteArray("GET"));
    EXPECT_EQ(requests[1].header("Content-Type"), QByteArray("application/json"));
    // 1234 was the code in the three logins above, so this covers their log lines as well.
    EXPECT_FALSE(log().contains(QStringLiteral("1234")));
    EXPECT_EQ(AuthService::updateCheckAddress(), server().baseUrl().toString() + QStringLiteral("app/check"));
}

TEST_F(AuthServiceTest, SuccessesNeedAUsablePayload)
{
    // A false in data is passed on even though code is 0.
    server().setReply("POST", QStringLiteral("auth/sms/code"), FakeApiServer::json(R"({"code":0,"data":false})"));
    Outcome<Result<bool>> sent;
    AuthService::shared().sendVerificationCode(QStringLiteral("1"), sent.callback());
    EXPECT_FALSE(sent.wait().value());

    // The first body lacks a token. The raw string leaves \r\n for the JSON parser, so the second
    // token decodes with a line break inside, which a header value can't carry.
    for (const QByteArray& body : {QByteArray(R"({"code":0,"data":{"phone":"1"}})"),
                                   QByteArray(R"({"code":0,"data":{"token":"abc\r\nX-Injected: yes"}})")}) {
        server().setReply("POST", QStringLiteral("auth/login/sms"), FakeApiServer::json(body));
        Outcome<Result<LoginResponse>> login;
        AuthService::shared().verifyCodeLogin(QStringLiteral("1"), QStringLiteral("2"), std::nullopt, login.callback());
        EXPECT_TRUE(APIResponseError::is(login.wait().error(), APIResponseError::UnknownError)) << body.toStdString();
        EXPECT_EQ(AuthService::errorMessage(login.wait().error()), QStringLiteral("未知错误"));
    }

    // The id is a number where a string is expected. A wrong type fails the whole user, unlike the
    // empty object above.
    server().setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(R"({"code":0,"data":{"id":12}})"));
    Outcome<Result<User>> me;
    AuthService::shared().meV2(me.callback());
    EXPECT_TRUE(APIResponseError::is(me.wait().error(), APIResponseError::UnknownError));
}

TEST(AuthServiceMessages, ErrorMessages)
{
    EXPECT_EQ(AuthService::errorMessage(APIResponseError::parsingError()), QStringLiteral("数据解析错误"));
    EXPECT_EQ(AuthService::errorMessage(APIResponseError::unknownError()), QStringLiteral("未知错误"));
    EXPECT_EQ(AuthService::errorMessage(APIResponseError::serverError(QStringLiteral("忙"), 503)), QStringLiteral("服务器错误(503): 忙"));
    EXPECT_EQ(AuthService::errorMessage(APIResponseError::serverError(QStringLiteral("x"), -2)), QStringLiteral("服务器错误(-2): x"));
    // A null message leaves the prefix with its trailing space.
    EXPECT_EQ(AuthService::errorMessage(APIResponseError::serverError(QString(), 1)), QStringLiteral("服务器错误(1): "));
    // A transport error shows its own description, with no prefix.
    EXPECT_EQ(AuthService::errorMessage(URLError::make(URLError::TimedOut, QStringLiteral("请求超时。"))), QStringLiteral("请求超时。"));
}
