/*
 * Runs TextCorrectionService against the fake server and checks both directions: the requests it
 * sends and what it makes of the answers. The fixture's helpers prepare or send a call, wait for
 * its callback and hand back a reference to the result, which stays valid because the outcomes are
 * kept until the test ends. The list test covers decoding and errors; the change test covers
 * bodies, escaping of ids and what the log may show. A last test covers ids that must never reach
 * the server.
 */
#include "api/APIError.h"
#include "api/APIResponseError.h"
#include "api/TextCorrectionService.h"
#include "support/ApiTestFixture.h"

namespace {

const QString kGroups = QStringLiteral("textcorrection/groups");

class TextCorrectionServiceTest : public ApiTestFixture {
protected:
    // Sets the reply, asks for the list and waits. The reference points into an outcome held by
    // the fixture, so a test may use it after further calls.
    const Result<QList<TextCorrectionGroup>>& groups(const QByteArray& reply)
    {
        server().setReply("GET", kGroups + QStringLiteral("/macos"), FakeApiServer::json(reply));
        m_lists.push_back(std::make_unique<Outcome<Result<QList<TextCorrectionGroup>>>>());
        TextCorrectionService::shared().getGroups(QStringLiteral("macos"), m_lists.back()->callback());
        return m_lists.back()->wait();
    }

    // Sets no reply, unlike groups(): the test does that first, or leaves it out where no request
    // is expected.
    const Result<bool>& removeGroup(const QString& id)
    {
        m_verdicts.push_back(std::make_unique<Outcome<Result<bool>>>());
        TextCorrectionService::shared().deleteGroup(id, m_verdicts.back()->callback());
        return m_verdicts.back()->wait();
    }

    // Held by pointer so that growth of the vector moves only the pointers; the callbacks and the
    // returned references need the outcomes to stay where they are.
    std::vector<std::unique_ptr<Outcome<Result<QList<TextCorrectionGroup>>>>> m_lists;
    std::vector<std::unique_ptr<Outcome<Result<bool>>>> m_verdicts;
};

const TextCorrectionGroupApp kApp{.appID = QStringLiteral("org.kde.kate"), .appName = QStringLiteral("Kate"), .osType = QStringLiteral("macos")};

} // namespace

TEST_F(TextCorrectionServiceTest, TheGroupList)
{
    const auto listed = groups(R"({"code":0,"data":[{"id":"g1","name":"n","os_type":"macos","prompt":"p","apps":[
                                  {"app_id":"a","app_name":"A","os_type":"macos"}]}]})");
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value().value(0).apps.value(0).appName, QStringLiteral("A"));
    EXPECT_EQ(server().requests().value(0).method, QByteArray("GET"));
    // A GET carries no body, so it must not announce a content type.
    EXPECT_FALSE(server().requests().value(0).hasHeader("Content-Type"));
    // An empty array is a success with no groups, while the null below is an error.
    EXPECT_TRUE(groups(R"({"code":0,"data":[]})").value().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("[TextCorrection] 获取分组列表成功，共 0 个分组")));
    EXPECT_TRUE(APIResponseError::is(groups(R"({"code":0,"data":null})").error(), APIResponseError::UnknownError));
    // The group has no id. One incomplete group fails the whole list instead of being left out.
    EXPECT_TRUE(APIResponseError::is(groups(R"({"code":0,"data":[{"name":"n","os_type":"m","apps":[]}]})").error(),
                                     APIResponseError::UnknownError));
    const Error refused = groups(R"({"code":500,"msg":"x"})").error();
    EXPECT_TRUE(APIResponseError::is(refused, APIResponseError::ServerError));
    EXPECT_EQ(APIResponseError::serverCode(refused), 500);
    EXPECT_EQ(APIResponseError::message(refused), QStringLiteral("x"));
}

TEST_F(TextCorrectionServiceTest, ChangesSendTheirBodiesAndVerdicts)
{
    // No data at all: for a change, code 0 alone is enough and gives true.
    server().setReply("POST", kGroups, FakeApiServer::json(R"({"code":0})"));
    // The slash of the id "g/1" has to be escaped, or it would split the id into two path
    // segments.
    server().setReply("PUT", kGroups + QStringLiteral("/g%2F1"), FakeApiServer::json(R"({"code":0,"data":true})"));
    Outcome<Result<bool>> created, updated;
    TextCorrectionService::shared().createGroup(QStringLiteral("n"), QStringLiteral("p"), {kApp}, QStringLiteral("macos"), created.callback());
    // Waiting before the update goes out fixes the order in which requests[0] and requests[1] are
    // read below.
    EXPECT_TRUE(created.wait().value());
    TextCorrectionService::shared().updateGroup(QStringLiteral("g/1"), QStringLiteral("n2"), QStringLiteral("p2"), {}, updated.callback());
    EXPECT_TRUE(updated.wait().value());
    const auto requests = server().requests();
    const QJsonObject app{{"app_id", "org.kde.kate"}, {"app_name", "Kate"}, {"os_type", "macos"}};
    EXPECT_EQ(requests[0].json(), QJsonObject({{"name", "n"}, {"prompt", "p"}, {"os_type", "macos"}, {"apps", QJsonArray{app}}}));
    // The raw path is compared because a decoded one would show "g/1" and hide whether the slash
    // was escaped.
    EXPECT_EQ(requests[1].rawPath, server().baseUrl().path().toUtf8() + "textcorrection/groups/g%2F1");
    // An update sends no os_type, and an empty list of apps goes out as [] instead of being
    // dropped.
    EXPECT_EQ(requests[1].json(), QJsonObject({{"name", "n2"}, {"prompt", "p2"}, {"apps", QJsonArray{}}}));
    // The prompt is the user's writing: the log shows its length.
    EXPECT_TRUE(log().contains(QStringLiteral(R"(请求参数: {"apps":[],"name":"n2","prompt":"长度 2"})")));
    // Catches both prompts, "p" and "p2", in any logged body.
    EXPECT_FALSE(log().contains(QStringLiteral(R"("prompt":"p)")));

    server().setReply("DELETE", kGroups + QStringLiteral("/g1"), FakeApiServer::json(R"({"code":0})"));
    EXPECT_TRUE(removeGroup(QStringLiteral("g1")).value());
    // A data of false is still a successful call: the result holds a value, and that value is
    // false.
    server().setReply("DELETE", kGroups + QStringLiteral("/g1"), FakeApiServer::json(R"({"code":0,"data":false})"));
    EXPECT_FALSE(removeGroup(QStringLiteral("g1")).value());
    EXPECT_TRUE(log().contains(QStringLiteral("[TextCorrection] 删除分组成功: false")));
}

// Percent-encoding cannot help here: an empty id would address the group list itself, and "." and
// ".." are dot segments that URL resolution removes.
TEST_F(TextCorrectionServiceTest, AGroupIdThatWouldLeaveItsSegmentIsRefused)
{
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        const Result<bool>& result = removeGroup(id);
        EXPECT_TRUE(APIError::is(result.error(), APIError::InvalidURL)) << id.toStdString();
    }
    // The refusal comes before anything is sent, so the server has seen no request at all.
    EXPECT_TRUE(server().requests().isEmpty());
}
