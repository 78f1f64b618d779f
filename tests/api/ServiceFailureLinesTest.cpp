// The ERROR lines of the services that log their failures, against one table.

#include "api/AIAssistantService.h"
#include "api/RewriteTextService.h"
#include "api/TextCorrectionService.h"
#include "api/TranslationService.h"
#include "support/ApiTestFixture.h"

namespace {

// One row of the table: how to reach a service and the complete messages it must log for the two
// failures.
struct LoggingService {
    QByteArray method;
    QString path;
    // Compared up to the end of the line, so any change to a service's wording or to the error's
    // text has to be made here too.
    QString networkLine; // after a refused connection
    QString serverLine;  // after {"code":500,"msg":"50%1 off"}
    // Calls the service; the callback runs once it has answered.
    std::function<void(std::function<void(bool)>)> call;
};

// Here T is the whole Result type, unlike in failureOf. The result is dropped and success and
// failure look alike, because the test judges by the log alone.
template <typename T>
auto answered(std::function<void(bool)> done)
{
    return [done](T) { done(true); };
}

const QString kRefused = QStringLiteral("URLErrorDomain(-1004): 未能连接到服务器 127.0.0.1，请检查网络连接，或稍后重试。");
// The server's message stands in quotes with its "%1" intact; a service that ran it through
// QString::arg again would change it.
const QString kServerError = QStringLiteral("serverError(message: \"50%1 off\", code: 500)");

// The tag in brackets differs from row to row, so a line can be matched to its service. The
// assistant's text has a space in "API 错误", the other three have none.
std::vector<LoggingService> services()
{
    return {
        {"POST", QStringLiteral("qasr/recognize_assistant"), QStringLiteral("[AIAssistant] 网络请求失败: ") + kRefused,
         QStringLiteral("[AIAssistant] API 错误: ") + kServerError,
         [](auto done) {
             AIAssistantService::shared().processWithAudioInstruction(
                 "a", QStringLiteral("m4a"), {}, {}, {}, {}, {}, answered<Result<RecognizeAudioAssistantResponse>>(done));
         }},
        {"POST", QStringLiteral("qasr/rewrite"), QStringLiteral("[RewriteText] 网络请求失败: ") + kRefused,
         QStringLiteral("[RewriteText] API错误: ") + kServerError,
         [](auto done) {
             RewriteTextService().rewriteText(QStringLiteral("x"), {}, {}, {}, answered<Result<RewriteTextResponse>>(done));
         }},
        {"POST", QStringLiteral("translation/translate"), QStringLiteral("[Translation] 网络请求失败: ") + kRefused,
         QStringLiteral("[Translation] API错误: ") + kServerError,
         [](auto done) {
             TranslationService::shared().translateText(QStringLiteral("你好"), QStringLiteral("macos"), std::nullopt,
                                                        QStringLiteral("en"),
                                                        answered<Result<std::optional<QString>>>(done));
         }},
        {"GET", QStringLiteral("textcorrection/groups/macos"), QStringLiteral("[TextCorrection] 网络请求失败: ") + kRefused,
         QStringLiteral("[TextCorrection] API错误: ") + kServerError,
         [](auto done) {
             TextCorrectionService::shared().getGroups(QStringLiteral("macos"),
                                                       answered<Result<QList<TextCorrectionGroup>>>(done));
         }},
    };
}

class ServiceFailureLinesTest : public ApiTestFixture {
protected:
    // Returns once the callback has run; the log is read only after that, when the failure has
    // been handled.
    void callAndWait(const LoggingService& service)
    {
        Outcome<bool> outcome;
        service.call(outcome.callback());
        outcome.wait();
    }

    // Whether the log holds an ERROR line with exactly this message.
    bool loggedError(const QString& message)
    {
        // The log is read afresh on each call and cut into lines, so that a match cannot stretch
        // over two entries.
        const QStringList lines = log().split(QLatin1Char('\n'));
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
            // The level and the end of the line are checked separately, which leaves the timestamp
            // and the source between them open. The " - " ties the message to its start: extra
            // text before the tag would not match.
            return line.contains(QStringLiteral(" [ERROR] ")) && line.endsWith(QStringLiteral(" - ") + message);
        });
    }
};

} // namespace

TEST_F(ServiceFailureLinesTest, NetworkAndServerFailuresAreLoggedAsTheTableSays)
{
    for (const LoggingService& service : services()) {
        SCOPED_TRACE(service.path.toStdString());
        // Needed in each round, because the round before left the API pointed at the fake server.
        pointApiAt(refusingBaseUrl());
        callAndWait(service);
        // The log is not cleared between rounds; the tag in the expected line keeps an earlier
        // service's entry from passing for this one.
        EXPECT_TRUE(loggedError(service.networkLine)) << log().toStdString();

        // Back to the server that answers, before the reply is set and the same call is made
        // again.
        pointApiAt(server().baseUrl());
        // A "%1" in the server's message is the server's text, never a place to fill in.
        server().setReply(service.method, service.path, FakeApiServer::json(R"({"code":500,"msg":"50%1 off"})"));
        callAndWait(service);
        EXPECT_TRUE(loggedError(service.serverLine)) << log().toStdString();
    }
}
