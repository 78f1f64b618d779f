// The three failure kinds of every service that maps them, against the same fake server faults,
// and the one rule of a failed HTTP status for every operation.

#include "api/AIAssistantService.h"
#include "api/APIClient.h"
#include "api/AuthService.h"
#include "api/AuthenticationRefusal.h"
#include "api/HotwordService.h"
#include "api/QASRService.h"
#include "api/RewriteTextService.h"
#include "api/ServiceErrors.h"
#include "api/TextCorrectionService.h"
#include "api/TranslationService.h"
#include "support/ApiTestFixture.h"

#include <QJsonDocument>

namespace {

// The texts of a service that maps the client's failures to its own three kinds.
struct ServiceTexts {
    // Start of the error domain; the tests append the kind, so "AuthService" gives
    // "AuthServiceTimeoutErrorDomain", "AuthServiceNetworkErrorDomain" and
    // "AuthServiceErrorDomain".
    const char* prefix;
    // Compared as a whole, unlike the two prefixes below.
    QString timeout;
    // Only the start of the description is fixed; the text after it comes from the underlying
    // failure, so the test merely asks that there is some.
    QString networkPrefix;
    // Followed by exactly the server's message, or by "Unknown error" when the envelope has none.
    QString serverPrefix;
};

// One operation of a service, with a reply it takes as a success from a 200.
struct Operation {
    // Method and path together name the reply on the fake server, so they must match what the call
    // below really requests.
    QByteArray method;
    QString path;
    // Also sent under failed statuses, where the body is beyond reproach and only the status can
    // explain the failure.
    QByteArray successBody;
    // Calls the operation; the callback receives its failure, or nullopt for a success.
    std::function<void(std::function<void(std::optional<Error>)>)> call;
    // Left out in the table, it is nullopt: the test of the three kinds skips the operation, the
    // status test still runs it.
    std::optional<ServiceTexts> kinds; // where the failure kinds are tested
};

// Turns a callback for an optional failure into one for a Result<T>, dropping a successful value.
// T cannot be deduced from the argument, so each call names it, and it must be the type that the
// service's own callback receives.
template <typename T>
auto failureOf(std::function<void(std::optional<Error>)> done)
{
    return [done](Result<T> result) { done(result.ok() ? std::nullopt : std::optional(result.error())); };
}

// The wording that the Auth, QASR and Hotword entries share; only the domain prefix differs. The
// assistant and rewrite entries spell out their own texts.
ServiceTexts standardTexts(const char* prefix)
{
    return {prefix, QStringLiteral("请求超时: 服务器响应时间超过60秒"), QStringLiteral("网络请求失败: "), QStringLiteral("API错误: ")};
}

const QByteArray kTrue = R"({"code":0,"data":true})";
const QByteArray kText = R"({"code":0,"data":{"text":"好"}})";

// Builds the table anew on each call. The auth/mev2 entry must stay first, because the envelope
// test takes front() and expects AuthService's domain and message. An entry's success body has to
// decode as the type named in its failureOf, or the 2xx half of the status test fails.
std::vector<Operation> operations()
{
    // The two lambdas that use this list capture it by value, since they run after this function
    // has returned.
    const QList<TextCorrectionGroupApp> apps{{.appID = QStringLiteral("a"), .appName = QStringLiteral("A")}};
    return {
        {"GET", QStringLiteral("auth/mev2"), R"({"code":0,"data":{"id":"u"}})",
         [](auto done) { AuthService::shared().meV2(failureOf<User>(done)); }, standardTexts("AuthService")},
        {"POST", QStringLiteral("auth/sms/code"), kTrue,
         [](auto done) { AuthService::shared().sendVerificationCode(QStringLiteral("138"), failureOf<bool>(done)); },
         standardTexts("AuthService")},
        {"POST", QStringLiteral("auth/login/sms"), R"({"code":0,"data":{"token":"t"}})",
         [](auto done) {
             AuthService::shared().verifyCodeLogin(QStringLiteral("138"), QStringLiteral("1"), std::nullopt,
                                                   failureOf<LoginResponse>(done));
         }},
        {"POST", QStringLiteral("qasr/recognize"), kText,
         [](auto done) {
             QASRService::shared().recognizeAudioFile(QStringLiteral("m4a"), {}, {}, {}, {}, false, false, "a",
                                                      failureOf<RecognizeAudioFileResponse>(done));
         },
         standardTexts("QASRService")},
        {"POST", QStringLiteral("qasr/recognize/update"), kTrue,
         [](auto done) { QASRService::shared().updateRecognizeRecord({}, {}, {}, {}, {}, {}, 3, failureOf<bool>(done)); }},
        {"POST", QStringLiteral("qasr/recognize_assistant"), kText,
         [](auto done) {
             AIAssistantService::shared().processWithAudioInstruction("a", QStringLiteral("m4a"), {}, {}, {}, {}, {},
                                                                      failureOf<RecognizeAudioAssistantResponse>(done));
         },
         ServiceTexts{"AIAssistantService", QStringLiteral("AI 助手请求超时"), QStringLiteral("AI 助手网络请求失败: "),
                      QStringLiteral("AI 助手服务错误: ")}},
        {"POST", QStringLiteral("qasr/rewrite"), kText,
         [](auto done) { RewriteTextService().rewriteText(QStringLiteral("x"), {}, {}, {}, failureOf<RewriteTextResponse>(done)); },
         ServiceTexts{"RewriteTextService", QStringLiteral("智能优化请求超时"), QStringLiteral("智能优化网络请求失败: "),
                      QStringLiteral("智能优化API错误: ")}},
        {"POST", QStringLiteral("translation/translate"), kText,
         [](auto done) {
             TranslationService::shared().translateText(QStringLiteral("x"), QStringLiteral("macos"), {}, QStringLiteral("en"),
                                                        failureOf<std::optional<QString>>(done));
         }},
        {"POST", QStringLiteral("qasr/hotword"), kTrue,
         [](auto done) { HotwordService().addHotword(QStringLiteral("x"), 1, failureOf<bool>(done)); }},
        {"DELETE", QStringLiteral("qasr/hotword"), kTrue,
         [](auto done) { HotwordService().deleteHotword(QStringLiteral("x"), 1, failureOf<bool>(done)); }},
        {"GET", QStringLiteral("qasr/hotwordlist"), R"({"code":0,"data":[]})",
         [](auto done) { HotwordService().getHotwordList(failureOf<QList<Hotword>>(done)); }, standardTexts("HotwordService")},
        {"GET", QStringLiteral("textcorrection/groups/macos"), R"({"code":0,"data":[]})",
         [](auto done) {
             // The platform passed here is the last segment of the entry's path, so the two change
             // together.
             TextCorrectionService::shared().getGroups(QStringLiteral("macos"), failureOf<QList<TextCorrectionGroup>>(done));
         }},
        {"POST", QStringLiteral("textcorrection/groups"), kTrue,
         [apps](auto done) {
             TextCorrectionService::shared().createGroup(QStringLiteral("n"), QStringLiteral("p"), apps, QStringLiteral("macos"),
                                                         failureOf<bool>(done));
         }},
        {"PUT", QStringLiteral("textcorrection/groups/g1"), kTrue,
         [apps](auto done) {
             // The id "g1" is the last segment of the entry's path; with another id the prepared
             // reply would not be the one requested.
             TextCorrectionService::shared().updateGroup(QStringLiteral("g1"), QStringLiteral("n"), QStringLiteral("p"), apps,
                                                         failureOf<bool>(done));
         }},
        {"DELETE", QStringLiteral("textcorrection/groups/g1"), kTrue,
         [](auto done) { TextCorrectionService::shared().deleteGroup(QStringLiteral("g1"), failureOf<bool>(done)); }},
    };
}

class ServiceErrorKindsTest : public ApiTestFixture {
protected:
    // Runs the operation against whatever reply is already set and blocks until its callback has
    // come; nullopt means success. The outcome is local, so the wait must stay inside this method.
    std::optional<Error> failure(const Operation& operation)
    {
        Outcome<std::optional<Error>> outcome;
        operation.call(outcome.callback());
        return outcome.wait();
    }
    // Sets the reply before the call goes out. The test of the three kinds uses the other overload
    // instead, because it has to choose the client's timeout between these two steps.
    std::optional<Error> failure(const Operation& operation, const FakeApiServer::Reply& reply)
    {
        server().setReply(operation.method, operation.path, reply);
        return failure(operation);
    }
};

} // namespace

// For each service with kinds: no answer is a timeout, a broken connection or an undecodable body
// is a network error, and a decoded envelope with a code other than 0 is a server error.
TEST_F(ServiceErrorKindsTest, TimeOutNetworkAndServerErrors)
{
    for (const Operation& service : operations()) {
        if (!service.kinds)
            continue;
        SCOPED_TRACE(service.path.toStdString());
        const ServiceTexts& texts = *service.kinds;
        const QString prefix = QLatin1String(texts.prefix);

        const FakeApiServer::Reply silent = FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer);
        server().setReply(service.method, service.path, silent);
        // Fits the client's timeout to a reply that never comes; it has to happen before the call
        // that is to run into it.
        useClientTimeoutFor(silent);
        const auto timedOut = failure(service);
        ASSERT_TRUE(timedOut);
        EXPECT_EQ(timedOut->domain, prefix + QStringLiteral("TimeoutErrorDomain"));
        // The number Foundation gives a timed-out URL request, kept although the domain is the
        // service's own.
        EXPECT_EQ(timedOut->code, -1001);
        // The expected text is a constant: the standard one names 60 seconds whatever timeout the
        // test has chosen.
        EXPECT_EQ(timedOut->description, texts.timeout);
        EXPECT_EQ(timedOut->failureReason(), QStringLiteral("网络连接超时"));
        EXPECT_EQ(timedOut->recoverySuggestion(), QStringLiteral("请检查网络连接并重试"));

        // Besides the dropped connection, two answers that do arrive count as network errors: an
        // envelope whose msg is a number instead of a string, and a body that is not JSON.
        for (const FakeApiServer::Reply& reply : {FakeApiServer::fault(FakeApiServer::Fault::DropConnection),
                                                  FakeApiServer::json(R"({"code":3,"msg":5,"message":"record"})"),
                                                  FakeApiServer::json("<html>")}) {
            server().setReply(service.method, service.path, reply);
            // The timeout was last chosen for the silent reply, so it is chosen again for one that
            // does something.
            useClientTimeoutFor(reply);
            const auto failed = failure(service);
            ASSERT_TRUE(failed);
            EXPECT_EQ(failed->domain, prefix + QStringLiteral("NetworkErrorDomain"));
            // A fixed code: the 3 in the malformed envelope does not come through, since that
            // envelope was never decoded.
            EXPECT_EQ(failed->code, -1);
            EXPECT_TRUE(failed->description.startsWith(texts.networkPrefix)) << failed->description.toStdString();
            // Something must follow the prefix, but its wording is left open because it differs
            // with the cause.
            EXPECT_GT(failed->description.size(), texts.networkPrefix.size());
        }

        // A missing msg becomes "Unknown error", a given one is passed on. For HotwordService the
        // second body yields the domain "HotwordServiceErrorDomain", the code -2 and the
        // description "API错误: 坏了".
        for (const auto& [body, message] : {std::pair{QByteArray(R"({"code":401})"), QStringLiteral("Unknown error")},
                                            std::pair{QByteArray(R"({"code":-2,"msg":"坏了"})"), QStringLiteral("坏了")}}) {
            // Status 200, so the failure can come only from the code in the body.
            server().setReply(service.method, service.path, FakeApiServer::json(body, 200));
            const auto refused = failure(service);
            ASSERT_TRUE(refused);
            // Read from the body that was sent, so the expected code is 401 in the first round and
            // -2 in the second.
            const qint64 code = QJsonDocument::fromJson(body).object().value(QStringLiteral("code")).toInteger();
            EXPECT_EQ(refused->domain, prefix + QStringLiteral("ErrorDomain"));
            EXPECT_EQ(refused->code, code);
            EXPECT_EQ(refused->description, texts.serverPrefix + message);
            // The server's code is kept in userInfo as well, where a caller can find it by key
            // without knowing the service's domain.
            EXPECT_EQ(refused->userInfo.value(ServiceErrors::APIErrorCodeKey).toLongLong(), code);
        }
    }
}

// Runs the whole table, including the operations without kinds, since the rule about the status is
// the same for them.
TEST_F(ServiceErrorKindsTest, EveryOperationFailsOnAFailedStatusWhateverTheBody)
{
    for (const Operation& operation : operations()) {
        SCOPED_TRACE((operation.method + " " + operation.path.toUtf8()).toStdString());
        // 201 and the upper edge 299 show that success is the 2xx range and not just 200.
        for (const int status : {200, 201, 299}) {
            EXPECT_FALSE(failure(operation, FakeApiServer::json(operation.successBody, status))) << status;
        }
        for (const int status : {400, 401, 403, 404, 429, 500, 502, 503}) {
            SCOPED_TRACE(status);
            // The body is the one that has just succeeded, so a service that looked only at its
            // code 0 would report a success here.
            const std::optional<Error> failed = failure(operation, FakeApiServer::json(operation.successBody, status));
            ASSERT_TRUE(failed);
            EXPECT_EQ(failed->userInfo.value(APIClient::HTTPStatusCodeKey).toInt(), status);
            // The status has to be readable in the description too, not only in userInfo.
            EXPECT_TRUE(failed->description.contains(QString::number(status))) << failed->description.toStdString();
            // Only 401 and 403 count as a refused login; a 404, a 429 or a 500 must not be taken
            // for one.
            EXPECT_EQ(isAuthenticationRefusal(*failed), status == 401 || status == 403);
        }
    }
}

// A failure envelope is the server's word on the failure: its code and message reach the caller
// as they would with a 200, and a refused login stays one.
TEST_F(ServiceErrorKindsTest, AFailureEnvelopeKeepsItsCodeWhateverTheStatus)
{
    // The auth/mev2 entry; the domain and the message checked below hold only for AuthService.
    const Operation me = operations().front();
    for (const int status : {200, 400, 401, 500}) {
        SCOPED_TRACE(status);
        // The body's 401 wins over the status. With status 500, which alone is no refused login,
        // the error still has code 401 and still counts as one.
        const std::optional<Error> refused = failure(me, FakeApiServer::json(R"({"code":401,"msg":"登录已过期"})", status));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->domain, QStringLiteral("AuthServiceErrorDomain"));
        EXPECT_EQ(refused->code, 401);
        // The bare message of the server, without the "API错误: " that the description puts before
        // it.
        EXPECT_EQ(AuthService::errorMessage(*refused), QStringLiteral("登录已过期"));
        EXPECT_TRUE(isAuthenticationRefusal(*refused));
    }
}
