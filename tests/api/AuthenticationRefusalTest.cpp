/*
 * Checks which failed calls count as the server refusing the login, as opposed to being busy,
 * broken or out of reach. Each case sets a reply for the user request, runs it and compares the
 * verdict on its result with the expected one.
 */
#include "api/AuthService.h"
#include "api/AuthenticationRefusal.h"
#include "support/ApiTestFixture.h"

namespace {

using AuthenticationRefusalTest = ApiTestFixture;

} // namespace

TEST_F(AuthenticationRefusalTest, OnlyARefusedLoginCounts)
{
    struct Case {
        FakeApiServer::Reply reply;
        bool refusal;
    };
    // Either a body code or an HTTP status of 401 or 403 is enough: 403 counts over a body with
    // code 0, and code 403 counts under status 500. Codes are compared whole, so 4010 is no
    // refusal.
    const Case cases[] = {
        {FakeApiServer::json(R"({"code":401,"msg":"expired"})"), true},
        {FakeApiServer::json(R"({"code":403})"), true},
        {FakeApiServer::json(R"({"code":401,"msg":5,"message":"expired"})"), true}, // the server's error record
        {FakeApiServer::json(R"({"code":403,"msg":5,"message":"forbidden"})", 500), true},
        {FakeApiServer::json("Unauthorized", 401), true},
        {FakeApiServer::json(R"({"code":0,"data":{"id":"u"}})", 403), true},
        {FakeApiServer::json(R"({"code":500,"msg":"x"})", 401), true},
        {FakeApiServer::json(R"({"code":402,"msg":"pay"})"), false},
        {FakeApiServer::json(R"({"code":500,"msg":"busy"})", 500), false},
        {FakeApiServer::json(R"({"code":4010,"msg":5,"message":"x"})"), false},
        {FakeApiServer::json("<html>Bad Gateway</html>", 502), false},
        {FakeApiServer::json(R"({"code":0,"data":{"id":"u"}})"), false},
        {FakeApiServer::fault(FakeApiServer::Fault::NeverAnswer), false},
        {FakeApiServer::fault(FakeApiServer::Fault::DropConnection), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.body.toStdString() + " " + std::to_string(c.reply.status));
        server().setReply("GET", QStringLiteral("auth/mev2"), c.reply);
        // Has to come before the call, since a reply that never arrives ends only by the client's
        // timeout.
        useClientTimeoutFor(c.reply);

        Outcome<Result<User>> user;
        AuthService::shared().meV2(user.callback());
        const Result<User>& fetched = user.wait();
        // Success is ruled out first so that error() is read from a failure.
        EXPECT_EQ(!fetched.ok() && isAuthenticationRefusal(fetched.error()), c.refusal);
    }

    // Comes last because it points the API away from the fake server that the cases need.
    pointApiAt(refusingBaseUrl());
    Outcome<Result<User>> offline;
    AuthService::shared().meV2(offline.callback());
    EXPECT_FALSE(isAuthenticationRefusal(offline.wait().error()));
}
