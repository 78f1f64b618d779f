/*
 * Checks how server messages are decoded from JSON, which malformed ones are refused, and that
 * encoding loses nothing. Decoding yields either a message or a text naming the offending key, so
 * the tests look at ok() before they read the value or the error. The last two tests send decoded
 * messages through toJson and decode them again, comparing the values rather than the text.
 */
#include "asr/tencent_realtime_v2/TencentRealtimeV2Message.h"

#include "AsrPrinters.h"
#include "support/ReaderFixtures.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Takes a C string, so the input ends at the first NUL byte. Tests that build their JSON from
// pieces call the real decoder with a QByteArray instead.
Result<TencentRealtimeV2Message, QString> decode(const char* json)
{
    return TencentRealtimeV2Message::decode(QByteArray(json));
}

} // namespace

TEST(TencentRealtimeV2Message, DecodesEveryField)
{
    // The keys extra, words and x have no counterpart in the structs and must be skipped without
    // an error. The trailing space in the sentence has to survive. The end time is 2^63, one more
    // than a signed 64-bit integer can hold, so reading it through a signed type would fail here.
    const auto message = decode(R"({"code":0,"message":"success","voice_id":"v","message_id":"v_1","final":1,
        "extra":{"ignored":true},
        "sentences":{"sentence":"你好 ","sentence_type":1,"sentence_id":3,"speaker_id":-1,"start_time":0,
                     "end_time":9223372036854775808,"words":[]},
        "result":{"slice_type":2,"index":4,"start_time":10,"end_time":20,"voice_text_str":"hi","x":null}})");
    ASSERT_TRUE(message.ok()) << message.error().toStdString();
    EXPECT_EQ(message->code, 0);
    EXPECT_EQ(message->message, "success");
    EXPECT_EQ(message->voiceId, "v");
    EXPECT_EQ(message->messageId, "v_1");
    EXPECT_TRUE(message->isFinal());
    const TencentRealtimeV2Sentence sentence{.sentence = "你好 ", .sentenceType = 1, .sentenceId = 3,
                                             .speakerId = -1, .startTime = 0,
                                             .endTime = 9223372036854775808ull};
    EXPECT_EQ(message->sentences, sentence);
    const TencentRealtimeV2ResultPayload result{.sliceType = 2, .index = 4, .startTime = 10, .endTime = 20,
                                                .voiceTextStr = "hi"};
    EXPECT_EQ(message->result, result);
}

TEST(TencentRealtimeV2Message, OptionalFieldsMayBeAbsentOrNull)
{
    // A null optional field counts as absent: both inputs must equal a default-constructed
    // message, whose code is therefore 0.
    for (const char* json : {R"({"code":0})", R"({"code":0,"sentences":null,"result":null,"message":null,"final":null})"}) {
        const auto message = decode(json);
        ASSERT_TRUE(message.ok()) << json;
        EXPECT_EQ(message.value(), TencentRealtimeV2Message{});
    }
    // A nonzero code is still a successful decode; the decoder passes it on and leaves its meaning
    // to the caller.
    const auto rejected = decode(R"({"code":4002})");
    ASSERT_TRUE(rejected.ok());
    EXPECT_EQ(rejected->code, 4002);
}

TEST(TencentRealtimeV2Message, OnlyFinalOneIsTheLast)
{
    EXPECT_TRUE(decode(R"({"code":0,"final":1})")->isFinal());
    EXPECT_FALSE(decode(R"({"code":0,"final":0})")->isFinal());
    // Being final means being equal to 1, not merely nonzero, so 2 does not end the stream.
    EXPECT_FALSE(decode(R"({"code":0,"final":2})")->isFinal());
    EXPECT_FALSE(decode(R"({"code":0})")->isFinal());
}

TEST(TencentRealtimeV2Message, StrictDecodingFailsTheWholeMessage)
{
    // An object body without its braces and without start_time. The test closes it once with -1,
    // which must fail, and at the end with 0, which must pass, so the sign of the time is the sole
    // difference between the two.
    const char* sentence = R"("sentence":"a","sentence_type":0,"sentence_id":0,"speaker_id":0,"end_time":1)";
    const QByteArray withStart = QByteArray(R"({"code":0,"sentences":{)") + sentence + R"(,"start_time":-1}})";
    const QByteArray withoutSpeaker = QByteArray(R"({"code":0,"sentences":{"sentence":"a","sentence_type":0,)")
        + R"("sentence_id":0,"start_time":0,"end_time":1}})";
    struct Case {
        QByteArray json;
        const char* problem; // part of the decoder's description
    };
    // A required key set to null is reported as missing, while a wrong type is reported as such.
    // 0.5 and 1e30 are valid JSON numbers but not integers that fit, so they are refused rather
    // than rounded or clamped. Nested keys are named with their path, as in sentences.start_time.
    // One bad nested field fails the entire message instead of dropping that object. The byte 0xff
    // can never occur in UTF-8, so a string holding it is refused too.
    const Case cases[] = {
        {R"({"message":"no code"})", "\"code\" is missing"},
        {R"({"code":null})", "\"code\" is missing"},
        {R"({"code":"0"})", "\"code\" must be an integer, found a string"},
        {R"({"code":0.5})", "\"code\" must be an integer"},
        {R"({"code":1e30})", "\"code\" must be an integer"},
        {R"({"code":0,"message":7})", "\"message\" must be a string"},
        {R"({"code":0,"final":"1"})", "\"final\" must be an integer"},
        {R"({"code":0,"sentences":[]})", "\"sentences\" must be an object, found an array"},
        {withStart, "\"sentences.start_time\" must not be negative"},
        {withoutSpeaker, "\"sentences.speaker_id\" is missing"},
        {R"({"code":0,"result":{"slice_type":0,"index":0,"start_time":0,"end_time":0}})",
         "\"result.voice_text_str\" is missing"},
        {R"({"code":0,"result":{"slice_type":0,"index":0,"start_time":0,"end_time":0,"voice_text_str":1}})",
         "\"result.voice_text_str\" must be a string"},
        {R"([{"code":0}])", "not a JSON object"},
        {"{\"code\":0,\"message\":\"\xff\"}", ""},
        {"", ""},
        {R"({"code":0)", ""},
    };
    for (const Case& c : cases) {
        const auto message = TencentRealtimeV2Message::decode(c.json);
        // Asserted rather than expected, because error() below is read on the assumption that
        // decoding failed. The first row that decodes therefore ends the test.
        ASSERT_FALSE(message.ok()) << c.json.toStdString();
        EXPECT_TRUE(message.error().contains(QString::fromUtf8(c.problem)))
            << c.json.toStdString() << " → " << message.error().toStdString();
    }
    // A speaker of -1 is fine; only the times are unsigned.
    EXPECT_TRUE(TencentRealtimeV2Message::decode(QByteArray(R"({"code":0,"sentences":{)") + sentence
                                                 + R"(,"start_time":0}})")
                    .ok());
}

TEST(TencentRealtimeV2Message, EncodesWithTheSameKeys)
{
    // Unset optional fields are left out of the output, not written as null, so a default message
    // encodes to its code alone.
    EXPECT_EQ(QJsonDocument(TencentRealtimeV2Message{}.toJson()).toJson(QJsonDocument::Compact), R"({"code":0})");
    // Within each nested object the numbers differ, so an encoder that swapped two keys, such as
    // start_time and end_time, would come back with 3 and 4 exchanged and fail the comparison.
    const auto full = decode(R"({"code":0,"message":"m","voice_id":"v","message_id":"i","final":0,
        "sentences":{"sentence":"s","sentence_type":1,"sentence_id":2,"speaker_id":-1,"start_time":3,"end_time":4},
        "result":{"slice_type":1,"index":2,"start_time":3,"end_time":4,"voice_text_str":"t"}})");
    ASSERT_TRUE(full.ok());
    const auto again = TencentRealtimeV2Message::decode(QJsonDocument(full->toJson()).toJson());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), full.value());
}

// Recorded and crafted frames; what decodes comes back the same from its own JSON, times above
// 2^63 − 1 included (such a time is written as a double, whose 17-digit text is exact only for
// values like the fixture's).
TEST(TencentRealtimeV2Message, FixturesDecodeAsNamed)
{
    // The callback's result says only whether the fixture decoded. A failed round trip is reported
    // separately, with the fixture's name, and does not change that answer.
    expectReadsAsNamed(QStringLiteral("realtime"), [](const QString& fixture) {
        const auto message = TencentRealtimeV2Message::decode(TestEnvironment::fixture(fixture));
        if (!message.ok())
            return false;
        const auto again = TencentRealtimeV2Message::decode(QJsonDocument(message->toJson()).toJson());
        // The ok() test comes first so that value() is not read from a failed second decode.
        EXPECT_TRUE(again.ok() && again.value() == message.value()) << fixture.toStdString();
        return true;
    });
}
