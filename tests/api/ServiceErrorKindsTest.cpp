// The three failure kinds of every service that maps them, against the same fake server faults.

#include "api/AIAssistantService.h"
#include "api/AuthService.h"
#include "api/HotwordService.h"
#include "api/QASRService.h"
#include "api/RewriteTextService.h"
#include "api/ServiceErrors.h"
#include "support/ApiTestFixture.h"

#include <QJsonDocument>

namespace {

struct ServiceCase {
    const char* prefix;
    QByteArray method;
    QString path;
    QString timeoutText;
    QString networkPrefix;
    QString serverPrefix;
    // Calls the service; the callback receives its failure, or nullopt for a success.
    std::function<void(std::function<void(std::optional<Error>)>)> call;
};

template <typename T>
auto failureOf(std::function<void(std::optional<Error>)> done)
{
    return [done](Result<T> result) { done(result.ok() ? std::nullopt : std::optional(result.error())); };
}

const QString kStandardTimeout = QStringLiteral("请求超时: 服务器响应时间超过60秒");

std::vector<ServiceCase> services()
{
    return {
        {"AuthService", "GET", QStringLiteral("auth/mev2"), kStandardTimeout, QStringLiteral("网络请求失败: "),
         QStringLiteral("API错误: "), [](auto done) { AuthService::shared().meV2(failureOf<User>(done)); }},
        {"AuthService", "POST", QStringLiteral("auth/sms/code"), kStandardTimeout, QStringLiteral("网络请求失败: "),
         QStringLiteral("API错误: "),
         [](auto done) { AuthService::shared().sendVerificationCode(QStringLiteral("138"), failureOf<bool>(done)); }},
        {"QASRService", "POST", QStringLiteral("qasr/recognize"), kStandardTimeout, QStringLiteral("网络请求失败: "),
         QStringLiteral("API错误: "),
         [](auto done) {
             QASRService::shared().recognizeAudioFile(QStringLiteral("m4a"), {}, {}, {}, {}, false, false, "a",
                                                      failureOf<RecognizeAudioFileResponse>(done));
         }},
        {"HotwordService", "GET", QStringLiteral("qasr/hotwordlist"), kStandardTimeout, QStringLiteral("网络请求失败: "),
         QStringLiteral("API错误: "), [](auto done) { HotwordService().getHotwordList(failureOf<QList<Hotword>>(done)); }},
        {"AIAssistantService", "POST", QStringLiteral("qasr/recognize_assistant"), QStringLiteral("AI 助手请求超时"),
         QStringLiteral("AI 助手网络请求失败: "), QStringLiteral("AI 助手服务错误: "),
         [](auto done) {
             AIAssistantService::shared().processWithAudioInstruction("a", QStringLiteral("m4a"), {}, {}, {}, {}, {},
                                                                      failureOf<RecognizeAudioAssistantResponse>(done));
         }},
        {"RewriteTextService", "POST", QStringLiteral("qasr/rewrite"), QStringLiteral("智能优化请求超时"),
         QStringLiteral("智能优化网络请求失败: "), QStringLiteral("智能优化API错误: "),
         [](auto done) { RewriteTextService().rewriteText(QStringLiteral("x"), {}, {}, {}, failureOf<RewriteTextResponse>(done)); }},
    };
}

class ServiceErrorKindsTest : public ApiTestFixture {
protected:
    std::optional<Error> failure(const ServiceCase& service)
    {
        Outcome<std::optional<Error>> outcome;
        service.call(outcome.callback());
        return outcome.wait();
    }
};

} // namespace

TEST_F(ServiceErrorKindsTest, TimeOutNetworkAndServerErrors)
{
    for (const ServiceCase& service : services()) {
        SCOPED_TRACE(service.path.toStdString());
        const QString prefix = QLatin1String(service.prefix);

        const FakeApiServer::Reply silent = FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer);
        server().setReply(service.method, service.path, silent);
        useClientTimeoutFor(silent);
        const auto timedOut = failure(service);
        ASSERT_TRUE(timedOut);
        EXPECT_EQ(timedOut->domain, prefix + QStringLiteral("TimeoutErrorDomain"));
        EXPECT_EQ(timedOut->code, -1001);
        EXPECT_EQ(timedOut->description, service.timeoutText);
        EXPECT_EQ(timedOut->failureReason(), QStringLiteral("网络连接超时"));
        EXPECT_EQ(timedOut->recoverySuggestion(), QStringLiteral("请检查网络连接并重试"));

        for (const FakeApiServer::Reply& reply : {FakeApiServer::fault(FakeApiServer::Fault::DropConnection),
                                                  FakeApiServer::json(R"({"code":3,"msg":5,"message":"record"})"),
                                                  FakeApiServer::json("<html>")}) {
            server().setReply(service.method, service.path, reply);
            useClientTimeoutFor(reply);
            const auto failed = failure(service);
            ASSERT_TRUE(failed);
            EXPECT_EQ(failed->domain, prefix + QStringLiteral("NetworkErrorDomain"));
            EXPECT_EQ(failed->code, -1);
            EXPECT_TRUE(failed->description.startsWith(service.networkPrefix)) << failed->description.toStdString();
            EXPECT_GT(failed->description.size(), service.networkPrefix.size());
        }

        for (const auto& [body, message] : {std::pair{QByteArray(R"({"code":401})"), QStringLiteral("Unknown error")},
                                            std::pair{QByteArray(R"({"code":-2,"msg":"坏了"})"), QStringLiteral("坏了")}}) {
            server().setReply(service.method, service.path, FakeApiServer::json(body, 200));
            const auto refused = failure(service);
            ASSERT_TRUE(refused);
            const qint64 code = QJsonDocument::fromJson(body).object().value(QStringLiteral("code")).toInteger();
            EXPECT_EQ(refused->domain, prefix + QStringLiteral("ErrorDomain"));
            EXPECT_EQ(refused->code, code);
            EXPECT_EQ(refused->description, service.serverPrefix + message);
            EXPECT_EQ(refused->userInfo.value(ServiceErrors::APIErrorCodeKey).toLongLong(), code);
        }
    }
}
