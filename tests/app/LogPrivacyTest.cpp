// What the log keeps of a dictation and a history fetch on the fakes: every step of the story, by
// length where the user's words were, and nothing of what was said or of the user's record.
#include "app/CoordinatorFixture.h"

#include "services/LongAudioService.h"

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

const QString kPartial = QStringLiteral("青蛙跳");
const QString kFinal = QStringLiteral("青蛙跳进池塘");
const QString kRewritten = QStringLiteral("一只青蛙跳进了池塘");
const QString kTranslated = QStringLiteral("A frog jumped into the pond");

// A record with every personal field filled in, the phone also where a server might echo it.
const QByteArray kUserRecord = R"({"code":0,"data":{"id":"u1","first_name":"Zephyrine","last_name":"Quixote",
    "nick":"小蜗牛喵","bio":"热爱攀岩的工程师","avatar":"https://cdn.example.org/avatar/zq.png",
    "phone":"13912345678","email":"zephy@example.org","urls":["https://blog.example.org/zq"],
    "username":"13912345678","generate_words_total":10,"invite":{"code":"INVZQ77","total_invites":2}}})";

// What the log must not hold: the words, the personal fields, and the Base64 the rewrite sends.
const QStringList kUnsaid = {
    kPartial, kTranslated, QStringLiteral("frog"), QString::fromLatin1(kFinal.toUtf8().toBase64()),
    QStringLiteral("会议纪要第一段"), QStringLiteral("预算审批通过"), QStringLiteral("招聘计划"), QStringLiteral("季度复盘"),
    QStringLiteral("整理后的纪要"), QStringLiteral("Zephyrine"), QStringLiteral("Quixote"), QStringLiteral("小蜗牛喵"),
    QStringLiteral("攀岩"), QStringLiteral("cdn.example.org"), QStringLiteral("13912345678"), QStringLiteral("zephy@"),
    QStringLiteral("blog.example.org"), QStringLiteral("INVZQ77"),
};

FakeApiServer::Reply answer(const QString& data)
{
    return FakeApiServer::json(QStringLiteral(R"({"code":0,"data":%1})").arg(data).toUtf8());
}

class LogPrivacyTest : public CoordinatorFixture {};

} // namespace

TEST_F(LogPrivacyTest, ADictationCorrectedAndTranslatedAndAHistoryFetchLeaveNoWordsInTheLog)
{
    settings().setBool("/vorlin/text_correction/enabled", true);
    settings().setString("/vorlin/output/language", "en");
    // Each reply echoes the text it was sent, as a server may.
    server().setReply("POST", "qasr/rewrite",
                      answer(QStringLiteral(R"({"text":"%1","original":"%2"})").arg(kRewritten, kFinal)));
    server().setReply("POST", "translation/translate",
                      answer(QStringLiteral(R"({"text":"%1","msg":"已翻译「%2」"})").arg(kTranslated, kRewritten)));
    server().setReply("GET", "auth/mev2", FakeApiServer::json(kUserRecord));
    server().setReply("GET", "qasr/long_history/1/20", FakeApiServer::json(R"({"code":0,"data":{"has_more":false,"page_count":1,
        "list":[{"id":"s1","text":"会议纪要第一段","words_count":7,"created_at":"2024-05-01 10:00:00","audio_duration":61,
        "summary":"预算审批通过","keypoints":["招聘计划"],"topic":"季度复盘"}]}})"));
    server().setReply("POST", "qasr/long_audio/ai/s1", FakeApiServer::json(R"({"code":0,"data":{"processed_text":"整理后的纪要",
        "summary":"预算审批通过","keywords":["招聘计划"],"todos":["季度复盘"]}})"));

    realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, kFinal, true)};
    press();
    ASSERT_TRUE(waitForStream());
    realtime.engine.sendText(realtime.engine.sentenceReply(0, 0, kPartial));
    ASSERT_TRUE(waitUntil([&] { return overlay.log.contains("updateLiveText " + kPartial); }));
    ASSERT_TRUE(speak());
    scheduler.advance(1s);
    release();
    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    EXPECT_EQ(textInput.typed, QStringList{kTranslated});
    ASSERT_TRUE(waitUntil([&] { return !server().requests("auth/mev2").isEmpty(); }));

    const LongAudioService history;
    Outcome<Result<LongAudioHistoryResponse>> page;
    history.getLongAudioHistory(1, 20, page.callback());
    ASSERT_TRUE(page.wait().ok());
    Outcome<Result<LongAudioAIProcessResponse>> processed;
    history.processWithAI(QStringLiteral("s1"), processed.callback());
    ASSERT_TRUE(processed.wait().ok());
    // The user fetch's reply is logged once it has been read.
    const QString userReply = QStringLiteral("API响应: GET ") + server().baseUrl().toString() + QStringLiteral("auth/mev2");
    ASSERT_TRUE(waitUntil([&] { return log().contains(userReply); }));

    const QString text = log();
    for (const QString& unsaid : kUnsaid)
        EXPECT_FALSE(text.contains(unsaid)) << unsaid.toStdString();
    EXPECT_FALSE(text.contains(kFinal)) << "nor the recognised text, which the replies echoed";

    // The story is still told, step by step.
    for (const QString& told : {
             QStringLiteral("[Realtime-Diag] onPartialText 触发: 长度 3"),
             QStringLiteral("[Realtime-Diag] onFinalText 触发: 长度 6"),
             QStringLiteral("识别成功，原始文本: 长度 6"),
             QStringLiteral("[RewriteText] - text: 长度 6"),
             QStringLiteral(R"("base64_text":"长度 24")"),
             QStringLiteral(R"({"code":0,"data":{"original":"***","text":"长度 9"}})"),
             QStringLiteral("智能优化成功: 长度 6 -> 长度 9"),
             QStringLiteral("[Translation] - text: 长度 9"),
             QStringLiteral(R"({"code":0,"data":{"msg":"已翻译「***」","text":"长度 27"}})"),
             QStringLiteral("翻译成功: 长度 9 -> 长度 27"),
             QStringLiteral(R"("invite":{"code":"长度 7","total_invites":"长度 1"})"),
             QStringLiteral(R"("id":"u1")"),
             QStringLiteral(R"("username":"***")"),
             QStringLiteral(R"("summary":"长度 6")"),
             QStringLiteral("[LongAudioService] 解析后第一条: id=s1, createdAt=2024-05-01 10:00:00, duration=61.0"),
             QStringLiteral("[LongAudioService] AI处理成功"),
         })
        EXPECT_TRUE(text.contains(told)) << told.toStdString();
}
