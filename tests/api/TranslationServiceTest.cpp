/*
 * Checks what TranslationService makes of the server's answers and of a transport failure. The
 * helper prepares a reply, translates the same short text and waits for the result; the outcomes
 * stay in the fixture, so the test can count their callbacks at the end. An envelope with an error
 * code gets the service's own domain and prefix, while failures of the client pass through as they
 * are.
 */
#include "api/APIResponseError.h"
#include "api/ServiceErrors.h"
#include "api/TranslationService.h"
#include "api/URLError.h"
#include "support/ApiTestFixture.h"

namespace {

class TranslationServiceTest : public ApiTestFixture {
protected:
    // The returned reference points into an outcome that the fixture keeps, so it outlives this
    // call.
    const Result<std::optional<QString>>& translate(const QByteArray& reply)
    {
        server().setReply("POST", QStringLiteral("translation/translate"), FakeApiServer::json(reply));
        m_outcomes.push_back(std::make_unique<Outcome<Result<std::optional<QString>>>>());
        TranslationService::shared().translateText(QStringLiteral("你好"), QStringLiteral("macos"), std::nullopt, QStringLiteral("en"),
                                                   m_outcomes.back()->callback());
        return m_outcomes.back()->wait();
    }
    // Pointers, so that adding an outcome does not move the earlier ones to which callbacks and
    // references lead.
    std::vector<std::unique_ptr<Outcome<Result<std::optional<QString>>>>> m_outcomes;
};

} // namespace

TEST_F(TranslationServiceTest, Outcomes)
{
    EXPECT_EQ(translate(R"({"code":0,"data":{"text":"Hello"}})").value(), QStringLiteral("Hello"));
    // The argument passed as nullopt leaves no key in the body, not even a null.
    EXPECT_EQ(server().requests().value(0).json(), QJsonObject({{"text", "你好"}, {"os_type", "macos"}, {"target_language", "en"}}));

    // Data without a text is a success without a value, logged as length 0; data that is null is
    // an error.
    EXPECT_EQ(translate(R"({"code":0,"data":{}})").value(), std::nullopt);
    EXPECT_TRUE(log().contains(QStringLiteral("[Translation] 翻译成功: 长度 0\n")));
    EXPECT_TRUE(APIResponseError::is(translate(R"({"code":0,"data":null})").error(), APIResponseError::UnknownError));

    // A missing msg is replaced by "Unknown error", but an empty one is taken as given, which
    // leaves the bare prefix.
    for (const auto& [reply, description] : {std::pair{QByteArray(R"({"code":5})"), QStringLiteral("翻译API错误: Unknown error")},
                                             std::pair{QByteArray(R"({"code":5,"msg":""})"), QStringLiteral("翻译API错误: ")}}) {
        const Error error = translate(reply).error();
        EXPECT_EQ(error.domain, QStringLiteral("TranslationServiceErrorDomain"));
        EXPECT_EQ(error.code, 5);
        EXPECT_EQ(error.description, description);
        EXPECT_EQ(error.userInfo.value(ServiceErrors::APIErrorCodeKey).toLongLong(), 5);
    }
    EXPECT_EQ(translate("").error().domain, QStringLiteral("DecodingError")); // the client's failure, unchanged
    // Looks back over the successes and failures above: a callback that ran twice would show here.
    for (const auto& outcome : m_outcomes)
        EXPECT_EQ(outcome->calls(), 1);
}

// The counterpart to the services with a timeout domain of their own: the caller gets the URL
// error itself.
TEST_F(TranslationServiceTest, TransportFailuresPassUnchanged)
{
    const FakeApiServer::Reply silent = FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer);
    server().setReply("POST", QStringLiteral("translation/translate"), silent);
    // Chosen before the call, so that the client gives up on the silent server.
    useClientTimeoutFor(silent);
    Outcome<Result<std::optional<QString>>> outcome;
    TranslationService::shared().translateText(QStringLiteral("x"), QStringLiteral("macos"), std::nullopt, QStringLiteral("en"),
                                               outcome.callback());
    EXPECT_TRUE(URLError::is(outcome.wait().error(), URLError::TimedOut));
}
