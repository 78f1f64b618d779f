/*
 * Pins the exact sentence a user sees for a failure, for three kinds of input: a general error, a
 * recorder's optional failure reason, and a realtime error together with a prefix. Each case is a
 * direct call compared with the full text, without a fixture or shared state.
 */
#include "app/DictationMessages.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"

#include <gtest/gtest.h>

namespace {

Error error(const QString& domain, int code, const QString& description, QVariantMap userInfo = {})
{
    return Error{.domain = domain, .code = code, .description = description, .userInfo = std::move(userInfo)};
}

const QString kNotSignedIn = QStringLiteral("你还没登录，先登录再试试");
const QString kNotHeard = QStringLiteral("这次没听清，我们再来一次");
const QString kEngine4004 = QStringLiteral("识别失败: ASR 4004， DUVEV");

} // namespace

TEST(DictationMessages, FailureMessagesByTheFirstRuleThatMatches)
{
    // The API code can sit in userInfo while the error's own code says something else. In the rows
    // below 4004 counts in either place, or as text in the description; 401 counts from userInfo
    // only under QASRServiceErrorDomain.
    const QVariantMap code401{{"APIErrorCode", 401}};
    const QVariantMap code4004{{"APIErrorCode", 4004}};
    struct Case {
        Error error;
        QString message;
    };
    // Descriptions match whatever their case, as "Invalid TOKEN" shows. The two OtherDomain rows
    // differ only in the description, so there the text asking for a sign-in decides, not the 401.
    const Case cases[] = {
        {error("Any", 0, "failed with 4004"), kEngine4004},
        {error("Any", 4004, "x"), kEngine4004},
        {error("Any", 1, "x", code4004), kEngine4004},
        {error("QASRServiceErrorDomain", 1, "x", code401), kNotSignedIn},
        {error("QASRServiceErrorDomain", 403, "x"), kNotSignedIn},
        {error("OtherDomain", 1, "x", code401), kNotHeard}, // a refusal of another service says nothing
        {error("OtherDomain", 1, "请先登录", code401), kNotSignedIn},
        {error("Any", 1, "Invalid TOKEN"), kNotSignedIn},
        {error("Any", 1, "Forbidden"), kNotSignedIn},
        {error("Any", 1, "UNAUTHORIZED request"), kNotSignedIn},
        {error("Any", 1, "授权失败"), kNotSignedIn},
        {error("LocalASRError", 2, "模型不可用"), kNotHeard},
        {error("Any", 1, ""), kNotHeard},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DictationMessages::failureMessage(c.error), c.message) << c.error.description.toStdString();
}

TEST(DictationMessages, RecorderFailureTexts)
{
    using Reason = AudioRecorder::RecordingFailureReason;
    // An absent reason gets the same sentence as Generic, so the caller needs no check of its own.
    const std::pair<std::optional<Reason>, QString> cases[] = {
        {Reason::VoiceTooSmall, "你的声音有点小，靠近一点再试试"},
        {Reason::SpeechTooShort, "你刚才说得有点短，再多说一点试试"},
        {Reason::MicrophoneUnavailable, "现在没法用麦克风，你检查一下再试试"},
        {Reason::Generic, kNotHeard},
        {std::nullopt, kNotHeard},
    };
    for (const auto& [reason, message] : cases)
        EXPECT_EQ(DictationMessages::recorderFailureMessage(reason), message);
}

TEST(DictationMessages, RealtimeFailuresShowTheEnginesTextOrThePrefixedDescription)
{
    // An engine error turned into a plain Error keeps its own display text and drops the prefix
    // passed in. Other descriptions are trimmed and follow the prefix; one of only whitespace
    // leaves the prefix alone, without a colon.
    const TencentRealtimeV2Error engine = TencentRealtimeV2Error::timeout("等待腾讯握手确认超时");
    EXPECT_EQ(DictationMessages::realtimeErrorMessage(engine.toError(), "启动失败"), engine.displayMessage());
    EXPECT_EQ(DictationMessages::realtimeErrorMessage(error("Audio", 1, "  设备忙\n"), "识别失败"), "识别失败: 设备忙");
    EXPECT_EQ(DictationMessages::realtimeErrorMessage(error("Audio", 1, " \t\n"), "识别失败"), "识别失败");
}
