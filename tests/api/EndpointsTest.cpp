// Method, path and header fields of every endpoint, as each service sends them.

#include "api/AIAssistantService.h"
#include "api/AuthService.h"
#include "api/HotwordService.h"
#include "api/QASRService.h"
#include "api/RewriteTextService.h"
#include "api/TextCorrectionService.h"
#include "api/TranslationService.h"
#include "support/ApiTestFixture.h"

namespace {

const QByteArray kJson = "application/json";
const QByteArray kMultipart = "multipart/form-data; boundary=Boundary-"; // then the UUID

// One row of the table: the request a service call should produce, and the call itself. The
// expected values are written out by hand, so a changed endpoint must be changed here too.
struct Endpoint {
    QByteArray method;
    // Relative to the base URL, and used both to set the reply and to check the request.
    QString path;
    QByteArray contentType; // empty: no such field
    bool hasBody;
    // Calls the service; done runs once its completion has run.
    std::function<void(std::function<void()>)> call;
};

// Turns done into a completion for a Result<T>. The result is dropped, so a call that ends in
// failure counts as finished too. T has to be named, as nothing in the arguments gives it.
template <typename T>
auto then(std::function<void()> done)
{
    return [done](Result<T>) { done(); };
}

// Builds the table without calling anything; a request goes out when the test runs a row's call.
// Some rows use a temporary service object, which is destroyed at the end of its statement, so the
// completion must be able to run without it.
std::vector<Endpoint> endpoints()
{
    // The lambdas capture this by value because they run after the function has returned.
    const QString macos = QStringLiteral("macos");
    // The JSON content type does not follow from having a body: two GET rows send it with none,
    // while reading and deleting correction groups send no such field.
    return {
        {"GET", QStringLiteral("auth/mev2"), kJson, false, [](auto done) { AuthService::shared().meV2(then<User>(done)); }},
        {"POST", QStringLiteral("auth/sms/code"), kJson, true,
         [](auto done) { AuthService::shared().sendVerificationCode(QStringLiteral("138"), then<bool>(done)); }},
        {"POST", QStringLiteral("auth/login/sms"), kJson, true,
         [](auto done) {
             AuthService::shared().verifyCodeLogin(QStringLiteral("138"), QStringLiteral("1"), std::nullopt, then<LoginResponse>(done));
         }},
        {"POST", QStringLiteral("qasr/recognize_assistant"), kMultipart, true,
         [](auto done) {
             AIAssistantService::shared().processWithAudioInstruction("a", QStringLiteral("m4a"), {}, {}, {}, {}, {},
                                                                      then<RecognizeAudioAssistantResponse>(done));
         }},
        {"POST", QStringLiteral("qasr/recognize"), kMultipart, true,
         [](auto done) {
             QASRService::shared().recognizeAudioFile(QStringLiteral("m4a"), {}, {}, {}, {}, false, false, "a",
                                                      then<RecognizeAudioFileResponse>(done));
         }},
        {"POST", QStringLiteral("qasr/recognize/update"), kJson, true,
         [](auto done) { QASRService::shared().updateRecognizeRecord({}, {}, {}, {}, {}, {}, 1, then<bool>(done)); }},
        {"POST", QStringLiteral("qasr/rewrite"), kJson, true,
         [](auto done) { RewriteTextService().rewriteText(QStringLiteral("x"), {}, {}, {}, then<RewriteTextResponse>(done)); }},
        {"GET", QStringLiteral("textcorrection/groups/macos"), {}, false,
         [macos](auto done) { TextCorrectionService::shared().getGroups(macos, then<QList<TextCorrectionGroup>>(done)); }},
        {"POST", QStringLiteral("textcorrection/groups"), kJson, true,
         [macos](auto done) {
             // Here the platform is an argument that does not show in the path, whereas getGroups
             // puts it at the end.
             TextCorrectionService::shared().createGroup(QStringLiteral("n"), QStringLiteral("p"), {}, macos, then<bool>(done));
         }},
        {"PUT", QStringLiteral("textcorrection/groups/g1"), kJson, true,
         [](auto done) {
             // The group id becomes the last part of the path, so g1 gives
             // textcorrection/groups/g1.
             TextCorrectionService::shared().updateGroup(QStringLiteral("g1"), QStringLiteral("n"), QStringLiteral("p"), {},
                                                         then<bool>(done));
         }},
        {"DELETE", QStringLiteral("textcorrection/groups/g1"), {}, false,
         [](auto done) { TextCorrectionService::shared().deleteGroup(QStringLiteral("g1"), then<bool>(done)); }},
        {"POST", QStringLiteral("qasr/hotword"), kJson, true,
         [](auto done) { HotwordService().addHotword(QStringLiteral("w"), 1, then<bool>(done)); }},
        {"DELETE", QStringLiteral("qasr/hotword"), kJson, true,
         [](auto done) { HotwordService().deleteHotword(QStringLiteral("w"), 1, then<bool>(done)); }},
        {"GET", QStringLiteral("qasr/hotwordlist"), kJson, false,
         [](auto done) { HotwordService().getHotwordList(then<QList<Hotword>>(done)); }},
        {"POST", QStringLiteral("translation/translate"), kJson, true,
         [macos](auto done) {
             TranslationService::shared().translateText(QStringLiteral("x"), macos, std::nullopt, QStringLiteral("en"),
                                                        then<std::optional<QString>>(done));
         }},
    };
}

} // namespace

using EndpointsTest = ApiTestFixture;

TEST_F(EndpointsTest, EachSendsItsMethodPathAndHeaderFields)
{
    // Stored before the first call, since the rows below, multipart ones included, must send it as
    // a bearer token.
    settings().setString(QStringLiteral("/user/jwt"), QStringLiteral("tok"));
    for (const Endpoint& endpoint : endpoints()) {
        SCOPED_TRACE(endpoint.method.toStdString() + " " + endpoint.path.toStdString());
        server().clearRequests();
        // One reply serves every row. It has no data, which may not suit a given service, but the
        // test looks at the request and not at the result.
        server().setReply(endpoint.method, endpoint.path, FakeApiServer::json(R"({"code":0})"));
        Outcome<bool> outcome;
        // The lambda holds its own copy of the callback, which turns the end of any call into the
        // same Outcome<bool>.
        endpoint.call([callback = outcome.callback()] { callback(true); });
        outcome.wait();
        // Catches a completion that has already run twice by the time the wait ends.
        EXPECT_EQ(outcome.calls(), 1);

        const auto requests = server().requests();
        // Ends the test on a mismatch, because first() below needs a request to be there.
        ASSERT_EQ(requests.size(), 1);
        const FakeApiServer::Request& sent = requests.first();
        EXPECT_EQ(sent.method, endpoint.method);
        EXPECT_EQ(sent.relativePath, endpoint.path);
        EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok"));
        EXPECT_EQ(!sent.body.isEmpty(), endpoint.hasBody) << sent.body.toStdString();
        // The boundary's UUID is not known beforehand, so the field is compared by its beginning
        // and the body by having parts.
        if (endpoint.contentType == kMultipart) {
            EXPECT_TRUE(sent.header("Content-Type").startsWith(kMultipart));
            EXPECT_FALSE(sent.parts().isEmpty());
        } else {
            // Tells a field that is absent from one sent empty, which comparing values alone might
            // not.
            EXPECT_EQ(sent.hasHeader("Content-Type"), !endpoint.contentType.isEmpty());
            EXPECT_EQ(sent.header("Content-Type"), endpoint.contentType);
        }
        // Rows with a JSON type but no body, such as the hotword list, have nothing to parse.
        if (endpoint.contentType == kJson && endpoint.hasBody) {
            EXPECT_FALSE(sent.json().isEmpty()) << sent.body.toStdString();
        }
    }
}
