/*
 * Sends requests through APIClient, to a fake server where one is to answer, and checks the result
 * handed to the completion, what the server received and what the log shows. Addresses that cannot
 * be sent fail inside send; other requests finish later on the network thread, with one completion
 * each. A reply is judged by its body and its status, and a lost connection, a time-out and a
 * cancel give different errors. The settings supply the login token, which goes into a header but
 * must not reach the log.
 */
#include "api/APIClient.h"
#include "api/APIError.h"
#include "api/AuthRequests.h"
#include "api/LoginResponse.h"
#include "api/URLError.h"
#include "support/ApiTestFixture.h"

#include <QJsonArray>

using namespace std::chrono_literals;

namespace {

// Adds a waiting send to the shared fixture. The outcomes it makes are kept until the test ends,
// so a late completion still has a target and the calls can be counted.
class APIClientTest : public ApiTestFixture {
protected:
    APIRequest request(const QString& path, const QString& method = QStringLiteral("POST")) const
    {
        return APIRequest{.url = APIRequest::endpoint(path), .method = method, .headers = APIRequest::jsonContentType()};
    }

    // Blocks until the completion has run. The default client is a temporary that lives until the
    // end of the caller's whole expression, so it outlasts the wait.
    const Result<Envelope>& send(const APIRequest& request, const APIClient& client = APIClient())
    {
        m_outcomes.push_back(std::make_unique<Outcome<Result<Envelope>>>());
        m_tasks.push_back(client.send(request, m_outcomes.back()->callback()));
        return m_outcomes.back()->wait();
    }

    // Held by pointer, so an outcome does not move when the vector grows while a callback or a
    // test still refers to it.
    std::vector<std::unique_ptr<Outcome<Result<Envelope>>>> m_outcomes;
    std::vector<std::shared_ptr<NetworkTask>> m_tasks;
};

} // namespace

TEST_F(APIClientTest, AnAddressThatCannotBeSentFailsAtOnceWithoutARequest)
{
    const QString base = server().baseUrl().toString();
    // The last three are well-formed addresses on the running server but have an empty or a dot
    // segment in the path, as a missing or odd id would leave; following one could reach another
    // resource.
    for (const QString& url : {QStringLiteral("not an address"), QStringLiteral("ftp://127.0.0.1/x"), QString(),
                               base + QStringLiteral("textcorrection/groups/"), base + QStringLiteral("a/../b"),
                               base + QStringLiteral("textcorrection/groups/.")}) {
        Outcome<Result<Envelope>> outcome;
        auto task = APIClient().send(APIRequest{.url = url, .method = QStringLiteral("GET")}, outcome.callback());
        EXPECT_EQ(task, nullptr) << url.toStdString();
        // Checked before wait, which would hide a completion that came late.
        ASSERT_EQ(outcome.calls(), 1) << "before send returns: " << url.toStdString();
        EXPECT_TRUE(APIError::is(outcome.wait().error(), APIError::InvalidURL));
        EXPECT_TRUE(log().contains(QStringLiteral("[ERROR]"))) << url.toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral("API请求失败: 无效的URL - ") + url));
    }
    // Gives a request sent by mistake time to arrive before the count is checked.
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(APIClientTest, TheBearerHeaderCarriesAnyStoredTextToken)
{
    server().setReply("POST", QStringLiteral("t"), FakeApiServer::json(R"({"code":0})"));
    struct Case {
        std::optional<SettingsStore::Value> stored;
        std::optional<QByteArray> header;
    };
    // A stored Boolean is not text and gives no header, while an empty text still does.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {SettingsStore::Value(true), std::nullopt},
        {SettingsStore::Value(QStringLiteral("abc.def")), QByteArray("Bearer abc.def")},
        {SettingsStore::Value(QString()), QByteArray("Bearer")}, // HTTP drops the trailing blank
    };
    for (const Case& c : cases) {
        settings().set(QStringLiteral("/user/jwt"), c.stored);
        // Leaves this round's request as the first one, which value(0) reads.
        server().clearRequests();
        ASSERT_TRUE(send(request(QStringLiteral("t"))).ok());
        const auto sent = server().requests().value(0);
        EXPECT_EQ(sent.hasHeader("Authorization"), c.header.has_value());
        if (c.header) {
            EXPECT_EQ(sent.header("Authorization"), *c.header);
        }
    }
}

TEST_F(APIClientTest, ATokenWithAControlCharacterIsNeverSent)
{
    server().setReply("GET", QStringLiteral("t"), FakeApiServer::json(R"({"code":0})"));
    // A line break in a header value would end it and let the rest of the token become a header of
    // its own, such as X-Injected. The other control characters are refused as well.
    for (const QString& token : {QStringLiteral("abc\r\nX-Injected: yes"), QStringLiteral("abc\ndef"),
                                 QStringLiteral("abc\u0000def"), QStringLiteral("abc\u007f")}) {
        settings().setString(QStringLiteral("/user/jwt"), token);
        server().clearRequests();
        // The call itself goes on; only the Authorization header is left out.
        ASSERT_TRUE(send(request(QStringLiteral("t"), QStringLiteral("GET"))).ok());
        const auto sent = server().requests().value(0);
        EXPECT_FALSE(sent.hasHeader("Authorization")) << sent.header("Authorization").toStdString();
        EXPECT_FALSE(sent.hasHeader("X-Injected"));
    }
    EXPECT_TRUE(log().contains(QStringLiteral("登录令牌含有控制字符，不发送")));
    EXPECT_FALSE(log().contains(QStringLiteral("X-Injected")));
}

TEST_F(APIClientTest, TheTokenIsNotSentToAnUnencryptedRemoteAddress)
{
    settings().setString(QStringLiteral("/user/jwt"), QStringLiteral("secret-token"));
    Outcome<Result<Envelope>> outcome;
    // The host lies in a range reserved for documentation, so no answer is expected. The token is
    // withheld because the address is plain http and not local: the fake server of the other tests
    // does get it. The short time-out and the cancel keep the test from waiting.
    auto task = APIClient(APIClient::Options{.timeout = 300ms})
                    .send(APIRequest{.url = QStringLiteral("http://192.0.2.1:9/x"), .method = QStringLiteral("GET")},
                          outcome.callback());
    // The request was started, so it is the token that is refused and not the address.
    ASSERT_NE(task, nullptr);
    task->cancel();
    EXPECT_FALSE(outcome.wait().ok());
    EXPECT_TRUE(log().contains(QStringLiteral("Request Header:[]")));
    EXPECT_TRUE(log().contains(QStringLiteral("不发送登录令牌")));
    EXPECT_FALSE(log().contains(QStringLiteral("secret-token")));
}

TEST_F(APIClientTest, ARedirectToAnotherOriginIsNotFollowed)
{
    settings().setString(QStringLiteral("/user/jwt"), QStringLiteral("secret-token"));
    // A second server has a port of its own and is therefore another origin.
    FakeApiServer elsewhere;
    // The body is a success envelope, so a client that ignored the 302 and read the body would
    // succeed where the call has to fail.
    FakeApiServer::Reply redirect = FakeApiServer::json(R"({"code":0})", 302);
    redirect.headers = {{"Location", elsewhere.baseUrl().toEncoded() + "x"}};
    server().setReply("POST", QStringLiteral("moved"), redirect);
    EXPECT_FALSE(send(request(QStringLiteral("moved"))).ok());
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

// A failure envelope is a reply whatever the status; a failed status fails the call whatever the
// body says, so only a 2xx envelope with code 0 is a success.
TEST_F(APIClientTest, RepliesAreJudgedByTheirBodyAndAFailedStatus)
{
    enum class Expected { Envelope, FailedStatus, ServerError, DecodingError };
    struct Case {
        QByteArray body;
        int status;
        Expected outcome;
        qint64 code = 0; // of the envelope or the server error
    };
    // A code other than 0 comes back as an envelope at any of these statuses; code 0 does so only
    // with a 2xx status. Where msg is the number 5 the envelope cannot be decoded, and the body is
    // read as an error record with code 1 and message x. A code in text form fits neither and is a
    // decoding error.
    const Case cases[] = {
        {R"({"code":0,"msg":"ok","data":{"a":[1,null]}})", 200, Expected::Envelope},
        {R"({"code":0})", 201, Expected::Envelope},
        {R"({"code":7,"data":null})", 500, Expected::Envelope, 7},
        {R"({"code":3})", 400, Expected::Envelope, 3},
        {R"({"code":4})", 503, Expected::Envelope, 4},
        {R"({"code":401,"message":"expired"})", 200, Expected::Envelope, 401}, // an envelope without msg
        {R"({"code":401,"msg":"expired"})", 401, Expected::Envelope, 401},
        {R"({"code":0,"extra":{"x":1}})", 401, Expected::FailedStatus},
        {R"({"code":0,"data":true})", 500, Expected::FailedStatus},
        {R"({"code":0})", 403, Expected::FailedStatus},
        {R"({"code":0})", 407, Expected::FailedStatus},
        {R"({"code":0})", 418, Expected::FailedStatus},
        {R"({"code":1,"msg":5,"message":"x"})", 200, Expected::ServerError, 1}, // the error record
        {R"({"code":1,"msg":5,"message":"x"})", 500, Expected::ServerError, 1},
        {R"({"code":"0"})", 200, Expected::DecodingError},
        {R"({"code":0,"msg":"a","da)", 200, Expected::DecodingError},
        {"<html><body>Bad Gateway</body></html>", 502, Expected::DecodingError},
        {"", 200, Expected::DecodingError},
        {QByteArray(100, '[') + QByteArray(100, ']'), 200, Expected::DecodingError},
    };
    for (const Case& c : cases) {
        server().setReply("POST", QStringLiteral("r"), FakeApiServer::json(c.body, c.status));
        const Result<Envelope>& result = send(request(QStringLiteral("r")));
        SCOPED_TRACE(c.body.toStdString() + " " + std::to_string(c.status));
        ASSERT_EQ(result.ok(), c.outcome == Expected::Envelope);
        if (result.ok()) {
            EXPECT_EQ(result.value().code, c.code);
            EXPECT_EQ(result.value().httpStatus, c.status);
            continue;
        }
        // Each kind of failure carries the HTTP status, also that of a body that could not be
        // decoded.
        EXPECT_EQ(result.error().userInfo.value(APIClient::HTTPStatusCodeKey).toInt(), c.status);
        switch (c.outcome) {
        case Expected::FailedStatus:
            EXPECT_TRUE(APIError::is(result.error(), APIError::FailureStatus));
            EXPECT_EQ(result.error().description, QStringLiteral("服务器返回失败的状态码 %1").arg(c.status));
            break;
        case Expected::ServerError:
            EXPECT_TRUE(APIResponseError::is(result.error(), APIResponseError::ServerError));
            EXPECT_EQ(APIResponseError::serverCode(result.error()), c.code);
            EXPECT_EQ(APIResponseError::message(result.error()), QStringLiteral("x"));
            break;
        // Only DecodingError is left for this branch: an envelope has gone on to the next case
        // above.
        default:
            EXPECT_EQ(result.error().domain, QStringLiteral("DecodingError"));
        }
    }
    const QString text = log();
    // The doubled backslash is meant: the log writes a line break in a message as a backslash and
    // an n, so that the message stays on one line.
    EXPECT_TRUE(text.contains(QStringLiteral("\\n状态码: 500\\n响应数据: {\"code\":7,\"data\":null}")));
    EXPECT_TRUE(text.contains(QStringLiteral("API请求失败: 状态码 418")));
    EXPECT_TRUE(text.contains(QStringLiteral("解析响应失败: ")));
    // A body that is not JSON cannot be masked: only its length is logged.
    EXPECT_TRUE(text.contains(QStringLiteral("解析失败的JSON数据: [不是JSON，37 字节，未记录内容]")));
    EXPECT_FALSE(text.contains(QStringLiteral("Bad Gateway")));
}

TEST_F(APIClientTest, ABodyThatIsNotUtf8IsDecodedButNotLogged)
{
    // The bytes FF and FE cannot occur in UTF-8, so the body has no text that could be masked and
    // logged.
    server().setReply("POST", QStringLiteral("bin"), FakeApiServer::json("\xff\xfe{\"code\":0}"));
    EXPECT_FALSE(send(request(QStringLiteral("bin"))).ok());
    EXPECT_FALSE(log().contains(QStringLiteral("响应数据")));
    EXPECT_FALSE(log().contains(QStringLiteral("解析失败的JSON数据")));
}

TEST_F(APIClientTest, TheBodyIsMultipartWhenBothPartsAreThereElseJson)
{
    server().setReply("POST", QStringLiteral("m"), FakeApiServer::json(R"({"code":0})"));
    // Multipart data without a boundary cannot be sent as a form, so the client falls back to the
    // parameters as JSON.
    APIRequest withoutBoundary = request(QStringLiteral("m"));
    withoutBoundary.parameters = QJsonObject{{QStringLiteral("k"), QStringLiteral("v")}};
    withoutBoundary.multipartData = QByteArray("--x\r\n");
    ASSERT_TRUE(send(withoutBoundary).ok());
    EXPECT_EQ(server().requests().value(0).body, QByteArray(R"({"k":"v"})"));
    EXPECT_EQ(server().requests().value(0).header("Content-Type"), QByteArray("application/json"));

    // The copy still has its parameters and its JSON content type; with the boundary set the form
    // data wins and the header changes to multipart.
    APIRequest multipart = withoutBoundary;
    multipart.multipartFormBoundary = QStringLiteral("B-1");
    ASSERT_TRUE(send(multipart).ok());
    EXPECT_EQ(server().requests().value(1).body, QByteArray("--x\r\n"));
    EXPECT_EQ(server().requests().value(1).header("Content-Type"), QByteArray("multipart/form-data; boundary=B-1"));
    EXPECT_TRUE(log().contains(QStringLiteral("\\n请求体: [multipart form data]")));
    EXPECT_TRUE(log().contains(QStringLiteral("\\n请求参数: {\"k\":\"v\"}")));
}

TEST_F(APIClientTest, ARequestWithoutAHeaderMapLogsNoHeadersAndSendsNoContentType)
{
    server().setReply("GET", QStringLiteral("g"), FakeApiServer::json(R"({"code":0})"));
    const APIRequest get{.url = APIRequest::endpoint(QStringLiteral("g")), .method = QStringLiteral("GET")};
    ASSERT_TRUE(send(get).ok());
    EXPECT_FALSE(server().requests().value(0).hasHeader("Content-Type"));
    // The line break right after the address shows that nothing about headers is added to this
    // line.
    EXPECT_TRUE(log().contains(QStringLiteral("API请求: GET ") + get.url + QLatin1Char('\n')));
    EXPECT_FALSE(log().contains(QStringLiteral("请求头")));
}

TEST_F(APIClientTest, AddedHeaderFieldsAreAppendedNeverReplaced)
{
    server().setReply("POST", QStringLiteral("h"), FakeApiServer::json(R"({"code":0})"));
    APIRequest twice = request(QStringLiteral("h"));
    twice.headers->append({QStringLiteral("X-Extra"), QStringLiteral("1")});
    // Header names do not differ by case, so both entries are one field to the server and their
    // values arrive joined in the order of adding.
    twice.headers->append({QStringLiteral("x-extra"), QStringLiteral("2")});
    ASSERT_TRUE(send(twice).ok());
    EXPECT_EQ(server().requests().value(0).header("X-Extra"), QByteArray("1,2"));
}

TEST_F(APIClientTest, CredentialsNeverReachTheLog)
{
    settings().setString(QStringLiteral("/user/jwt"), QStringLiteral("jwt-abc-123"));
    server().setReply("POST", QStringLiteral("auth/login/sms"),
                      FakeApiServer::json(R"({"code":0,"data":{"token":"new-token-456","phone":"13800000000"}})"));
    APIRequest login = request(QStringLiteral("auth/login/sms"));
    login.parameters = QJsonObject{{QStringLiteral("phone"), QStringLiteral("13800000000")},
                                   {QStringLiteral("code"), QStringLiteral("864209")}};
    // Names the parameters whose values the log must hide; the request still carries them, as the
    // server's copy of the code shows.
    login.maskedParameters = {QStringLiteral("code")};
    ASSERT_TRUE(send(login).ok());
    EXPECT_EQ(server().requests().value(0).json().value(QStringLiteral("code")).toString(), QStringLiteral("864209"));

    // A reply that cannot be decoded is logged whole, also with the token in it.
    server().setReply("POST", QStringLiteral("echo"),
                      FakeApiServer::json(R"({"code":"x","token":"new-token-456","echo":"Bearer jwt-abc-123"})"));
    EXPECT_FALSE(send(request(QStringLiteral("echo"))).ok());

    const QString text = log();
    for (const char* secret : {"jwt-abc-123", "864209", "new-token-456"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Authorization\": \"Bearer ***\"")));
    // The phone number may be logged here because this request names only code for masking.
    EXPECT_TRUE(text.contains(QStringLiteral("13800000000")));
}

TEST_F(APIClientTest, ALoginTokenIsMaskedHoweverLongOrWrittenAndWhereverItRecurs)
{
    // The middle is 40000 equal letters, so a mask that covers only a part of a long token leaves
    // a run of them, which the check for 200 in a row finds.
    const QString longToken = QStringLiteral("L") + QString(40000, QLatin1Char('k')) + QStringLiteral("-end");
    const QString replies[] = {
        QStringLiteral(R"({"code":0,"data":{"token":"%1","phone":"13800000000"}})").arg(longToken),
        QStringLiteral(R"({"code":0,"data":{"tok\u0065n":"escaped-key-token","phone":"13800000000"}})"),
        QStringLiteral(R"({"code":0,"data":{"\u0074oken":"escaped-first-token","note":"copy: escaped-first-token"}})"),
        QStringLiteral(R"({"code":"x","token":"undecodable-token","list":[{"token":{"nested":"deep-token"}}]})"),
    };
    for (const QString& reply : replies) {
        server().setReply("POST", QStringLiteral("auth/login/sms"), FakeApiServer::json(reply.toUtf8()));
        Outcome<Result<APIResponse<LoginResponse>>> login;
        APIClient::shared()->send(VerifyCodeLoginAPIRequest{.phoneNumber = QStringLiteral("13800000000"),
                                                            .verificationCode = QStringLiteral("1")},
                                  std::function<void(Result<APIResponse<LoginResponse>>)>(login.callback()));
        if (login.wait().ok())
            login.wait().value().data(); // the payload's conversion lines too
    }
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("phone":"长度 11")"))) << "the sign-in's phone shows by its length";
    EXPECT_FALSE(text.contains(QStringLiteral("13800000000")));
    EXPECT_FALSE(text.contains(QString(200, QLatin1Char('k'))));
    for (const char* secret : {"escaped-key-token", "escaped-first-token", "undecodable-token", "deep-token"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << "\n" << text.toStdString();
}

TEST_F(APIClientTest, ARequestIsSentOnceWhenTheConnectionEndsWithoutAReply)
{
    using Fault = FakeApiServer::Fault;
    // GET is tried too, because HTTP lets a client repeat it on its own; here it must not be
    // repeated.
    for (const Fault fault : {Fault::DropConnection, Fault::CloseConnection}) {
        for (const QString& method : {QStringLiteral("POST"), QStringLiteral("GET")}) {
            // A path for each combination keeps the count of requests below apart from the other
            // rounds.
            const QString path = QStringLiteral("once-%1-%2").arg(method).arg(int(fault));
            // The first reply is lost; a second sending would be answered.
            server().setReplies(method.toUtf8(), path, {FakeApiServer::fault(fault), FakeApiServer::json(R"({"code":0})")});
            APIRequest once = request(path, method);
            if (method == QLatin1String("POST"))
                once.parameters = QJsonObject{{QStringLiteral("words_count"), 12}};
            const Result<Envelope>& result = send(once);
            SCOPED_TRACE(path.toStdString());
            ASSERT_FALSE(result.ok());
            EXPECT_TRUE(URLError::is(result.error(), URLError::NetworkConnectionLost)) << result.error().description.toStdString();
            EXPECT_EQ(server().requests(path).size(), 1);
        }
    }

    // A redirect is the server's answer: the request goes to the new place, as a browser sends
    // it there (307 and 308 keep the method and body; 301, 302 and 303 after a POST become a GET).
    const struct {
        int status;
        QByteArray method;
        QByteArray body;
    } redirects[] = {
        {307, "POST", R"({"k":"v"})"}, {308, "POST", R"({"k":"v"})"}, {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""},
    };
    for (const auto& redirect : redirects) {
        SCOPED_TRACE(redirect.status);
        const QString from = QStringLiteral("there-%1").arg(redirect.status);
        const QString to = QStringLiteral("here-%1").arg(redirect.status);
        FakeApiServer::Reply moved = FakeApiServer::json("", redirect.status);
        // The new place is on the same server and so of the same origin; a redirect to another
        // origin fails instead.
        moved.headers = {{"Location", server().baseUrl().toEncoded() + to.toUtf8()}};
        server().setReply("POST", from, moved);
        server().setReply(redirect.method, to, FakeApiServer::json(R"({"code":0})"));
        APIRequest redirected = request(from);
        redirected.parameters = QJsonObject{{QStringLiteral("k"), QStringLiteral("v")}};
        ASSERT_TRUE(send(redirected).ok());
        ASSERT_EQ(server().requests(to).size(), 1);
        EXPECT_EQ(server().requests(to)[0].method, redirect.method);
        EXPECT_EQ(server().requests(to)[0].body, redirect.body);
    }
}

TEST_F(APIClientTest, ATimeOutACancelAndADroppedConnectionStayDistinguishable)
{
    const APIClient shortWait(APIClient::Options{.timeout = 500ms});
    server().setReply("POST", QStringLiteral("silent"), FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer));
    // A delay of 100 ms is well inside the limit of 500 ms, so the reply still counts: the
    // time-out must not cut short a slow answer.
    server().setReply("POST", QStringLiteral("slow"), FakeApiServer::fault(FakeApiServer::Fault::Delay, 100ms));
    server().setReply("POST", QStringLiteral("drop"), FakeApiServer::fault(FakeApiServer::Fault::DropConnection));
    server().setReply("POST", QStringLiteral("cut"), FakeApiServer::fault(FakeApiServer::Fault::TruncatedBody));

    const Result<Envelope>& timedOut = send(request(QStringLiteral("silent")), shortWait);
    ASSERT_FALSE(timedOut.ok());
    EXPECT_TRUE(URLError::is(timedOut.error(), URLError::TimedOut));
    EXPECT_TRUE(log().contains(QStringLiteral("\\n错误: 请求超时。")));

    EXPECT_TRUE(send(request(QStringLiteral("slow")), shortWait).ok());

    Outcome<Result<Envelope>> cancelled;
    auto task = shortWait.send(request(QStringLiteral("silent")), cancelled.callback());
    // Waits for the second request on this path, the first being the one that timed out, so that
    // the cancel hits a request under way.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server().requests(QStringLiteral("silent")).size() == 2; }));
    task->cancel();
    // A second cancel must have no effect; the count at the end checks that.
    task->cancel();
    EXPECT_TRUE(URLError::is(cancelled.wait().error(), URLError::Cancelled));

    // Both faults have to keep the URLError domain without looking like a time-out or a cancel.
    for (const QString& path : {QStringLiteral("drop"), QStringLiteral("cut")}) {
        const Result<Envelope>& failed = send(request(path), shortWait);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().domain, URLError::Domain);
        EXPECT_FALSE(URLError::is(failed.error(), URLError::TimedOut));
        EXPECT_FALSE(URLError::is(failed.error(), URLError::Cancelled));
    }
    // 600 ms exceed the time-out of 500 ms, so a timer left running after the cancel would have
    // fired by now.
    TestEnvironment::spin(600ms); // no second completion after the time-out would have passed
    EXPECT_EQ(cancelled.calls(), 1);
    for (const auto& outcome : m_outcomes)
        EXPECT_EQ(outcome->calls(), 1);
}

TEST_F(APIClientTest, CompletionsOfSentRequestsRunOnTheNetworkThread)
{
    server().setReply("POST", QStringLiteral("t"), FakeApiServer::json(R"({"code":0})"));
    Outcome<Result<Envelope>> outcome;
    // The client is a temporary and the task is not kept, so the completion has to come without
    // either.
    APIClient().send(request(QStringLiteral("t")), outcome.callback());
    outcome.wait();
    EXPECT_FALSE(outcome.ranOnMainThread());
}
