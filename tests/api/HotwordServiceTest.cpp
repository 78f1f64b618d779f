/*
 * Checks the hotword service's add, delete and list calls against a fake server: the bytes they
 * send, what they log and how replies become results. Adding and deleting give a bool, listing
 * gives the words. Failures are sorted by error domain into timeouts, other network trouble and
 * error codes from the server.
 */
#include "api/APIResponseError.h"
#include "api/HotwordService.h"
#include "api/ServiceErrors.h"
#include "support/ApiTestFixture.h"

using HotwordServiceTest = ApiTestFixture;

TEST_F(HotwordServiceTest, EachCallSendsItsRequest)
{
    server().setReply("POST", QStringLiteral("qasr/hotword"), FakeApiServer::json(R"({"code":0,"data":true})"));
    server().setReply("DELETE", QStringLiteral("qasr/hotword"), FakeApiServer::json(R"({"code":0,"data":true})"));
    server().setReply("GET", QStringLiteral("qasr/hotwordlist"),
                      FakeApiServer::json(R"({"code":0,"data":[{"text":"王小明","weight":5}]})"));
    Outcome<Result<bool>> added, deleted;
    Outcome<Result<QList<Hotword>>> listed;
    // Each call is waited for before the next one starts, which fixes the order of the recorded
    // requests checked below.
    HotwordService().addHotword(QStringLiteral("澜笺"), 10, added.callback());
    ASSERT_TRUE(added.wait().ok());
    // A negative weight goes out as given, with no clamping.
    HotwordService().deleteHotword(QStringLiteral("澜笺"), -3, deleted.callback());
    ASSERT_TRUE(deleted.wait().ok());
    HotwordService().getHotwordList(listed.callback());
    ASSERT_TRUE(listed.wait().ok());

    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    // Compared as bytes, so the key order, the compact form and the unescaped UTF-8 text all
    // matter.
    EXPECT_EQ(requests[0].body, QByteArray(R"({"text":"澜笺","weight":10})"));
    EXPECT_EQ(requests[1].method, QByteArray("DELETE"));
    EXPECT_EQ(requests[1].body, QByteArray(R"({"text":"澜笺","weight":-3})"));
    EXPECT_EQ(requests[2].method, QByteArray("GET"));
    EXPECT_EQ(requests[2].relativePath, QStringLiteral("qasr/hotwordlist"));
    EXPECT_TRUE(requests[2].body.isEmpty());
    for (const auto& request : requests)
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));

    // The user's words are logged by their length, sent or listed.
    EXPECT_FALSE(log().contains(QStringLiteral("澜笺")));
    // This word occurs only in the list reply, so the check covers the logging of replies as well
    // as of requests.
    EXPECT_FALSE(log().contains(QStringLiteral("王小明")));
    // The word sent has two characters; the listed one has three and would read 3.
    EXPECT_TRUE(log().contains(QStringLiteral(R"("text":"长度 2")")));
}

TEST_F(HotwordServiceTest, VerdictsAndFailures)
{
    // A reply and the result it should give. With a verdict the call succeeds and the error fields
    // are not looked at; without one, domain and code must match.
    struct Case {
        FakeApiServer::Reply reply;
        std::optional<bool> verdict;
        QString domain;
        int code;
        // Left empty where the failure's wording is not checked.
        QString description;
    };
    // Code 0 means true even with no data or with the string "false" in it. An HTTP status of 500
    // outweighs a body that reports success. A server code such as 7 is kept as the error's code,
    // while a bad status or an unreadable body gives -1 in the network domain.
    const Case cases[] = {
        {FakeApiServer::json(R"({"code":0})"), true, {}, 0, {}},
        {FakeApiServer::json(R"({"code":0,"data":"false"})"), true, {}, 0, {}},
        {FakeApiServer::json(R"({"code":0,"data":true})", 500), {}, QStringLiteral("HotwordServiceNetworkErrorDomain"), -1,
         QStringLiteral("网络请求失败: 服务器返回失败的状态码 500")},
        {FakeApiServer::json(R"({"code":7})"), {}, QStringLiteral("HotwordServiceErrorDomain"), 7,
         QStringLiteral("API错误: Unknown error")},
        {FakeApiServer::json("<html>"), {}, QStringLiteral("HotwordServiceNetworkErrorDomain"), -1, {}},
        {FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer), {}, QStringLiteral("HotwordServiceTimeoutErrorDomain"),
         -1001, QStringLiteral("请求超时: 服务器响应时间超过60秒")},
    };
    for (const Case& c : cases) {
        server().setReply("POST", QStringLiteral("qasr/hotword"), c.reply);
        // Must precede the call, as the case without an answer ends by timing out.
        useClientTimeoutFor(c.reply);
        Outcome<Result<bool>> outcome;
        HotwordService().addHotword(QStringLiteral("x"), 1, outcome.callback());
        const Result<bool>& result = outcome.wait();
        SCOPED_TRACE(c.reply.body.toStdString());
        ASSERT_EQ(result.ok(), c.verdict.has_value());
        if (result.ok()) {
            EXPECT_EQ(result.value(), *c.verdict);
            // A success has no error for the checks below to read.
            continue;
        }
        EXPECT_EQ(result.error().domain, c.domain);
        EXPECT_EQ(result.error().code, c.code);
        if (!c.description.isEmpty()) {
            EXPECT_EQ(result.error().description, c.description);
        }
        if (c.code == 7) {
            // The server's code is also kept in userInfo, under its own key.
            EXPECT_EQ(result.error().userInfo.value(ServiceErrors::APIErrorCodeKey).toLongLong(), 7);
        }
        // The timeout case must also carry a reason and a suggestion for the user.
        if (c.code == -1001) {
            EXPECT_EQ(result.error().failureReason(), QStringLiteral("网络连接超时"));
            EXPECT_EQ(result.error().recoverySuggestion(), QStringLiteral("请检查网络连接并重试"));
        }
    }

    // A refused connection falls into the network domain with -1, not the timeout one. It comes
    // after the loop because later calls no longer reach the fake server.
    pointApiAt(refusingBaseUrl());
    Outcome<Result<bool>> refused;
    HotwordService().deleteHotword(QStringLiteral("x"), 1, refused.callback());
    EXPECT_EQ(refused.wait().error().domain, QStringLiteral("HotwordServiceNetworkErrorDomain"));
    EXPECT_EQ(refused.wait().error().code, -1);
    // Just the prefix is compared; the text after it is left open.
    EXPECT_TRUE(refused.wait().error().description.startsWith(QStringLiteral("网络请求失败: ")));
}

TEST_F(HotwordServiceTest, AListWithoutDataIsEmptyButAnUndecodableListIsAFailure)
{
    struct Case {
        QByteArray body;
        // The number of words expected, or empty if the call must fail. Zero is a success with an
        // empty list.
        std::optional<qsizetype> size;
    };
    // Null or absent data gives an empty list. One bad entry fails the whole list: a weight of 3.5
    // is not a whole number, and a missing weight is not filled in. A single object in place of
    // the array fails too.
    const Case cases[] = {
        {R"({"code":0,"data":[{"text":"a","weight":3},{"text":"b","weight":11}]})", 2},
        {R"({"code":0,"data":null})", 0},
        {R"({"code":0})", 0},
        {R"({"code":0,"data":[{"text":"a","weight":3.5}]})", {}},
        {R"({"code":0,"data":[{"text":"a"}]})", {}},
        {R"({"code":0,"data":{"text":"a","weight":1}})", {}},
    };
    for (const Case& c : cases) {
        server().setReply("GET", QStringLiteral("qasr/hotwordlist"), FakeApiServer::json(c.body));
        Outcome<Result<QList<Hotword>>> outcome;
        HotwordService().getHotwordList(outcome.callback());
        const auto& result = outcome.wait();
        SCOPED_TRACE(c.body.toStdString());
        // Stops the test on a mismatch, so the branches below read a value or an error that is
        // really there.
        ASSERT_EQ(result.ok(), c.size.has_value());
        if (result.ok())
            EXPECT_EQ(result.value().size(), *c.size);
        else
            EXPECT_TRUE(APIResponseError::is(result.error(), APIResponseError::UnknownError));
    }
}
