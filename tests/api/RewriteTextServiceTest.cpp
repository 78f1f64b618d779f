/*
 * Checks the rewrite call: the text leaves as Base64 in a JSON body, and the answer comes back as
 * a response or an error. The tests set a reply on the fake server, send a text and then look at
 * the request, the result and the log. The log may tell the length of a text but not its content,
 * in plain or encoded form. A text that cannot be encoded ends the call before a request is made.
 */
#include "api/APIResponseError.h"
#include "api/RewriteTextService.h"
#include "support/ApiTestFixture.h"

namespace {

class RewriteTextServiceTest : public ApiTestFixture {
protected:
    const Result<RewriteTextResponse>& rewrite(const QString& text, const std::optional<QString>& app = std::nullopt)
    {
        // The service is a temporary and is gone once the call statement ends, so the outcome that
        // receives the answer is kept by the fixture.
        m_outcomes.push_back(std::make_unique<Outcome<Result<RewriteTextResponse>>>());
        RewriteTextService().rewriteText(text, app, app, app, m_outcomes.back()->callback());
        return m_outcomes.back()->wait();
    }
    std::vector<std::unique_ptr<Outcome<Result<RewriteTextResponse>>>> m_outcomes;
};

} // namespace

TEST_F(RewriteTextServiceTest, SendsTheTextAsBase64)
{
    server().setReply("POST", QStringLiteral("qasr/rewrite"), FakeApiServer::json(R"({"code":0,"data":{"text":"您好"}})"));
    EXPECT_EQ(rewrite(QStringLiteral("你好"), QStringLiteral("a")).value().text, QStringLiteral("您好"));
    EXPECT_TRUE(rewrite(QString()).ok());
    const auto requests = server().requests();
    // 你好 is six bytes in UTF-8, which makes the eight Base64 characters 5L2g5aW9.
    EXPECT_EQ(requests[0].json(), QJsonObject({{"base64_text", "5L2g5aW9"}, {"app_id", "a"}, {"app_name", "a"}, {"os_type", "a"}}));
    // An empty text is still sent, as an empty string, while the three absent app values leave no
    // keys.
    EXPECT_EQ(requests[1].body, QByteArray(R"({"base64_text":""})"));
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("[RewriteText] - base64Text length: 8\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[RewriteText] - base64Text length: 0\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[RewriteText] - osType: nil")));
    // This counts characters, 2 for 你好, where the line for the Base64 form counts 8.
    EXPECT_TRUE(text.contains(QStringLiteral("[RewriteText] - text: 长度 2\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[RewriteText] 智能优化成功: 长度 2\n")));
    for (const char* said : {"你好", "您好", "5L2g5aW9"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(said))) << said;
}

TEST_F(RewriteTextServiceTest, PayloadRules)
{
    server().setReply("POST", QStringLiteral("qasr/rewrite"), FakeApiServer::json(R"({"code":0,"data":null})"));
    EXPECT_TRUE(APIResponseError::is(rewrite(QStringLiteral("x")).error(), APIResponseError::UnknownError));
    EXPECT_TRUE(log().contains(QStringLiteral("[RewriteText] API错误: unknownError")));
    server().setReply("POST", QStringLiteral("qasr/rewrite"), FakeApiServer::json(R"({"code":0,"data":{"other":1}})"));
    const auto empty = rewrite(QStringLiteral("x"));
    ASSERT_TRUE(empty.ok());
    // An object without any known member is a valid answer with everything unset, unlike the null
    // data above, which is an error.
    EXPECT_FALSE(empty.value().text || empty.value().id || empty.value().message);
    server().setReply("POST", QStringLiteral("qasr/rewrite"), FakeApiServer::json(R"({"code":200})"));
    EXPECT_EQ(rewrite(QStringLiteral("x")).error().code, 200); // only 0 succeeds
    EXPECT_TRUE(log().contains(QStringLiteral("[RewriteText] API错误: serverError(message: \"Unknown error\", code: 200)")));
}

TEST_F(RewriteTextServiceTest, AnUnencodableTextFailsAtOnce)
{
    Outcome<Result<RewriteTextResponse>> outcome;
    // Half of a surrogate pair stands for no character and has no UTF-8 form, so there are no
    // bytes to turn into Base64.
    const QString loneSurrogate(QChar(0xD800));
    // No task is returned because nothing was started. The callback has already run once by the
    // time the call returns, so a caller must be ready for it before it has the return value.
    EXPECT_EQ(RewriteTextService().rewriteText(loneSurrogate, {}, {}, {}, outcome.callback()), nullptr);
    ASSERT_EQ(outcome.calls(), 1);
    EXPECT_EQ(outcome.wait().error().domain, QStringLiteral("RewriteTextServiceErrorDomain"));
    EXPECT_EQ(outcome.wait().error().code, -1);
    EXPECT_EQ(outcome.wait().error().description, QStringLiteral("文本编码失败"));
    EXPECT_TRUE(server().requests().isEmpty());
}
