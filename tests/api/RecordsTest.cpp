/*
 * Checks how the API records are built from JSON and how an envelope becomes a typed payload or an
 * error. Text goes through JsonNode into a record's fromJson, which gives no record at all when a
 * member has the wrong type. Envelopes go through APIResponse, where data() yields the payload if
 * it converts and toResult() also turns the code and message into an error. The record tests need
 * no fixture; the envelope tests use one to read the log.
 */
#include "api/APIResponse.h"
#include "api/LoginResponse.h"
#include "api/TextCorrectionGroup.h"
#include "api/User.h"
#include "base/JsonNode.h"
#include "support/ApiTestFixture.h"

namespace {

// Text that is not valid JSON fails the test by itself, so an empty result for well-formed text
// means that the record refused it.
template <typename T>
std::optional<T> decode(const char* text)
{
    QJsonParseError error;
    const std::optional<JsonNode> node = JsonNode::parse(text, &error);
    EXPECT_TRUE(node) << text;
    QString problem;
    return node ? T::fromJson(*node, &problem) : std::nullopt;
}

// A body that does not decode marks the test as failed and gives a default Envelope, so the caller
// can go on without a check.
Envelope envelope(const QByteArray& body)
{
    auto decoded = Envelope::decode(body);
    EXPECT_TRUE(decoded.ok()) << body.toStdString();
    return decoded.ok() ? decoded.value() : Envelope{};
}

} // namespace

TEST(UserRecord, DecodesStrictlyByItsOwnKeys)
{
    const auto user = decode<User>(R"({"id":"u1","nick":"阿明","nickname":"ignored","generate_words_total":0,
                                       "invite":{"code":"X1"},"urls":["a"]})");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, QStringLiteral("u1"));
    // The name is read from the key nick; the nickname member in the same object is passed over.
    EXPECT_EQ(user->nickname, QStringLiteral("阿明"));
    EXPECT_EQ(user->generatewords_total, 0u);
    EXPECT_EQ(user->invite->code, QStringLiteral("X1"));
    EXPECT_FALSE(user->invite->totalInvites);
    EXPECT_FALSE(user->phone);
    // Null reads like a missing member, and no member of User is required, not even id.
    EXPECT_TRUE(decode<User>(R"({"invite":null,"phone":null})"));
    // One bad value spoils the whole record: a number as id, a negative or quoted count, a list
    // with a number among its strings, a fraction, or a string in place of the invite object.
    for (const char* bad : {R"({"id":7})", R"({"generate_words_total":-1})", R"({"generate_words_total":"5"})",
                            R"({"urls":["a",1]})", R"({"invite":{"total_invites":1.5}})", R"({"invite":"x"})"})
        EXPECT_FALSE(decode<User>(bad)) << bad;
}

TEST(UserRecord, ReadsTheUnsigned64BitCountsExactly)
{
    const auto user = decode<User>(R"({"generate_words_total":18446744073709551615,
                                       "invite":{"total_invites":9223372036854775809}})");
    ASSERT_TRUE(user);
    // The largest 64-bit value, 2^64 - 1, and 2^63 + 1 below both lie beyond the signed range, so
    // a detour through qint64 would lose them.
    EXPECT_EQ(user->generatewords_total, Q_UINT64_C(18446744073709551615));
    EXPECT_EQ(user->invite->totalInvites, Q_UINT64_C(9223372036854775809));
    // This is 2^53 + 1, which a double cannot hold; it would come back as 9007199254740992.
    EXPECT_EQ(decode<User>(R"({"generate_words_total":9007199254740993})")->generatewords_total,
              Q_UINT64_C(9007199254740993));
    // The value decides, not the spelling: 2e3 is a whole number and is taken as 2000.
    EXPECT_EQ(decode<User>(R"({"generate_words_total":2e3})")->generatewords_total, 2000u);
    // Just past the range at 2^64, far past it at 1e20, below zero, and not whole. Each is refused
    // and not clamped or rounded.
    for (const char* bad : {R"({"generate_words_total":18446744073709551616})", R"({"generate_words_total":1e20})",
                            R"({"generate_words_total":-9223372036854775809})", R"({"generate_words_total":0.5})"})
        EXPECT_FALSE(decode<User>(bad)) << bad;
}

TEST(LoginResponseRecord, NeedsAToken)
{
    const auto login = decode<LoginResponse>(R"({"token":"t","user_id":"x"})");
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->phone);
    // Only the key userId is read, so the user_id in this object leaves the member empty without
    // failing the record.
    EXPECT_FALSE(login->userId);
    EXPECT_EQ(decode<LoginResponse>(R"({"token":"t","userId":"9"})")->userId, QStringLiteral("9"));
    EXPECT_FALSE(decode<LoginResponse>(R"({"phone":"1"})"));
    EXPECT_FALSE(decode<LoginResponse>(R"({"token":null})"));
    // An empty token is refused just like a missing or null one, so a decoded LoginResponse has a
    // token with text in it.
    EXPECT_FALSE(decode<LoginResponse>(R"({"token":"","phone":"1"})"));
}

TEST(LoginResponseRecord, ATokenWithAControlCharacterIsNoToken)
{
    // These are raw literals, so the escapes reach the JSON parser and become real characters: CR
    // and LF, NUL, tab, DEL (7F) and 85 from the upper control range. One of them anywhere refuses
    // the record.
    for (const char* bad : {R"({"token":"abc\r\nX-Injected: yes"})", R"({"token":"abc\u0000"})",
                            R"({"token":"a\tb"})", R"({"token":"a\u007fb"})", R"({"token":"a\u0085b"})"})
        EXPECT_FALSE(decode<LoginResponse>(bad)) << bad;
    EXPECT_EQ(decode<LoginResponse>(R"({"token":"eyJ.a-b_c~+/="})")->token, QStringLiteral("eyJ.a-b_c~+/="));
}

TEST(TextCorrectionGroupRecord, DecodesEncodesAndCompares)
{
    const auto minimal = decode<TextCorrectionGroup>(R"({"name":"n","os_type":"macos","prompt":"p","apps":[],"id":null})");
    ASSERT_TRUE(minimal);
    // The null id and the members that were never there both end up unset, and toJson then leaves
    // their keys out instead of writing nulls.
    EXPECT_FALSE(minimal->id || minimal->type || minimal->createdAt || minimal->updatedAt);
    const QJsonObject encoded = minimal->toJson();
    EXPECT_FALSE(encoded.contains(QStringLiteral("id")) || encoded.contains(QStringLiteral("type")));
    EXPECT_EQ(encoded.value(QStringLiteral("apps")).toArray().size(), 0);
    // In turn: a number as id, no prompt, an app entry with only app_id and os_type, and a number
    // as type. The last shows that an optional member is still checked when present.
    for (const char* bad : {R"({"id":1,"name":"n","os_type":"m","prompt":"p","apps":[]})",
                            R"({"name":"n","os_type":"m","apps":[]})",
                            R"({"name":"n","os_type":"m","prompt":"p","apps":[{"app_id":"a","os_type":"m"}]})",
                            R"({"name":"n","os_type":"m","prompt":"p","apps":[],"type":3})"})
        EXPECT_FALSE(decode<TextCorrectionGroup>(bad)) << bad;

    const TextCorrectionGroupApp a{.appID = QStringLiteral("a"), .appName = QStringLiteral("A"), .osType = QStringLiteral("macos")};
    const TextCorrectionGroupApp b{.appID = QStringLiteral("b"), .appName = QStringLiteral("B"), .osType = QStringLiteral("macos")};
    TextCorrectionGroup group{.name = QStringLiteral("caf\u00e9"), .osType = QStringLiteral("macos"), .prompt = QStringLiteral("p"), .apps = {a, b}};
    TextCorrectionGroup decomposed = group;
    // The same é written as e plus a combining accent. The two spellings are canonically
    // equivalent, so the groups must be equal, and equal values need equal hashes to work in a
    // QHash or QSet.
    decomposed.name = QStringLiteral("cafe\u0301");
    EXPECT_EQ(group, decomposed);
    EXPECT_EQ(qHash(group), qHash(decomposed));
    TextCorrectionGroup reordered = group;
    // The apps are compared as a list, so the same two in another order make a different group.
    reordered.apps = {b, a};
    EXPECT_NE(group, reordered);
    TextCorrectionGroup renamed = group;
    renamed.name = QStringLiteral("other");
    // identity() stays the same through a rename, while equality looks at the name as well.
    EXPECT_EQ(group.identity(), renamed.identity());
    EXPECT_NE(group, renamed);
    TextCorrectionGroupApp sameId = a;
    sameId.appName = QStringLiteral("other");
    EXPECT_NE(a, sameId);
}

class EnvelopePayloadTest : public ApiTestFixture {};

TEST_F(EnvelopePayloadTest, PayloadConversionRules)
{
    EXPECT_EQ(APIResponse<bool>(envelope(R"({"code":0,"data":true})")).data(), true);
    // The string "true" is not turned into a Boolean; the payload is simply absent.
    EXPECT_FALSE(APIResponse<bool>(envelope(R"({"code":0,"data":"true"})")).data());
    EXPECT_FALSE(APIResponse<User>(envelope(R"({"code":0,"data":"abc"})")).data());
    EXPECT_FALSE(APIResponse<User>(envelope(R"({"code":0,"data":{"id":5}})")).data());
    // Read only after the four conversions, since the messages looked for are written while data()
    // runs.
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("数据无法序列化为JSON: abc")));
    EXPECT_TRUE(text.contains(QStringLiteral("数据类型转换失败: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("进入布尔值特殊处理分支")));

    // A missing msg gives Unknown error, but an empty one stays empty. In the last case a nonzero
    // code makes a failure even with data that would decode as a User.
    const std::pair<QByteArray, QString> failures[] = {
        {R"({"code":40001})", QStringLiteral("Unknown error")},
        {R"({"code":40001,"msg":""})", QString()},
        {R"({"code":-1,"msg":"x","data":{"id":"u"}})", QStringLiteral("x")},
    };
    for (const auto& [body, message] : failures) {
        const Result<User> result = APIResponse<User>(envelope(body)).toResult();
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(APIResponseError::is(result.error(), APIResponseError::ServerError));
        EXPECT_EQ(APIResponseError::message(result.error()), message);
    }
    // Code 0 without a payload is still an error for a User, whether data is missing or null.
    for (const QByteArray& body : {QByteArray(R"({"code":0})"), QByteArray(R"({"code":0,"data":null})")})
        EXPECT_TRUE(APIResponseError::is(APIResponse<User>(envelope(body)).toResult().error(), APIResponseError::UnknownError));
    // Nested nulls survive; a token never reaches the log.
    const auto users = APIResponse<QList<User>>(envelope(R"({"code":0,"data":[{"id":"a","bio":null}]})")).toResult();
    ASSERT_TRUE(users.ok());
    EXPECT_FALSE(users.value()[0].bio);
    EXPECT_TRUE(APIResponse<LoginResponse>(envelope(R"({"code":0,"data":{"token":"tk-998877"}})")).data());
    EXPECT_FALSE(log().contains(QStringLiteral("tk-998877")));
}
