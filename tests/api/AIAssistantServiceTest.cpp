/*
 * Checks the voice assistant call in its two modes. In mock mode the service answers by itself
 * after a delay and sends nothing; otherwise it uploads the audio and the selected text as a
 * multipart form to the fixture's fake server. Both tests also read the log, which may give the
 * length of a user's text but not the text itself.
 */
#include "api/AIAssistantService.h"
#include "support/ApiTestFixture.h"
#include "util/LogText.h"

#include <QElapsedTimer>

using namespace std::chrono_literals;

using AIAssistantServiceTest = ApiTestFixture;

TEST_F(AIAssistantServiceTest, MockModeAnswersOnTheMainThreadWithoutARequest)
{
    settings().setString(QStringLiteral("/vorlin/ai_assistant/mock_mode"), QStringLiteral("true"));
    QElapsedTimer clock;
    clock.start();
    Outcome<Result<RecognizeAudioAssistantResponse>> withText, withoutText;
    // Nothing is sent in mock mode, so there is no task to cancel and the returned pointer is
    // null.
    EXPECT_EQ(AIAssistantService::shared().processWithAudioInstruction("a", QStringLiteral("m4a"), QStringLiteral("原文"), {}, {}, {}, {},
                                                                        withText.callback()),
              nullptr);
    AIAssistantService::shared().processWithAudioInstruction("a", QStringLiteral("m4a"), std::nullopt, {}, {}, {}, {},
                                                             withoutText.callback());
    // The answer must arrive later through the event loop, not inside the call, so a caller can
    // finish its own step first.
    EXPECT_EQ(withText.calls(), 0);
    const RecognizeAudioAssistantResponse answer = withText.wait().value();
    // Only a lower bound, since a slow machine may take longer.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_TRUE(withText.ranOnMainThread());
    EXPECT_EQ(answer.text, QStringLiteral("处理结果：原文（已根据\"模拟语音指令\"处理）"));
    EXPECT_EQ(answer.message, QStringLiteral("mock success"));
    EXPECT_FALSE(answer.over_over);
    const RecognizeAudioAssistantResponse other = withoutText.wait().value();
    EXPECT_EQ(other.text, QStringLiteral("根据\"模拟语音指令\"生成的内容（mock）"));
    EXPECT_NE(answer.id, other.id);
    EXPECT_EQ(answer.id, answer.id->toUpper());
    EXPECT_TRUE(server().requests().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("[AIAssistant] 使用 Mock 模式")));
    EXPECT_TRUE(log().contains(QStringLiteral("[AIAssistant] - sourceText: nil")));
    // The line break directly after the length shows that nothing of the text follows on that
    // line.
    EXPECT_TRUE(log().contains(QStringLiteral("[AIAssistant] Mock 返回: ") + LogText::length(*other.text) + QLatin1Char('\n')));
    EXPECT_FALSE(log().contains(*other.text));
}

TEST_F(AIAssistantServiceTest, TheUploadCarriesTheSelectionAndFixedParts)
{
    settings().setBool(QStringLiteral("/vorlin/ai_assistant/mock_mode"), true); // only the text "true" counts
    server().setReply("POST", QStringLiteral("qasr/recognize_assistant"), FakeApiServer::json(R"({"code":0,"data":{}})"));
    const QString longSelection = QString(QStringLiteral("字")).repeated(60);
    for (const std::optional<QString>& source : {std::optional<QString>(longSelection), std::optional<QString>()}) {
        Outcome<Result<RecognizeAudioAssistantResponse>> outcome;
        EXPECT_NE(AIAssistantService::shared().processWithAudioInstruction("wav", QStringLiteral("m4a"), source, QStringLiteral("app"), {},
                                                                            {}, {}, outcome.callback()),
                  nullptr);
        EXPECT_TRUE(outcome.wait().ok());
    }
    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 2);
    QStringList names;
    for (const auto& part : requests[0].parts())
        names.append(QString::fromLatin1(part.name) + QLatin1Char('=') + QString::fromUtf8(part.value));
    // The order of the parts is checked too, with the file last. Arguments given as none add no
    // part.
    EXPECT_EQ(names, QStringList({"file_type=m4a", "app_id=app", "os_type=macos", "version=v2", "source_text=" + longSelection, "file=wav"}));
    // Without a selection source_text is left out rather than sent empty: five parts in place of
    // six.
    EXPECT_EQ(requests[1].parts().size(), 5);
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("[AIAssistant] - sourceText: 长度 60\n")));
    // Two of the selection's characters in a row would show that a piece of it was logged.
    EXPECT_FALSE(text.contains(QStringLiteral("字字")));
    EXPECT_TRUE(text.contains(QStringLiteral("[AIAssistant] - overOver: nil")));
    EXPECT_TRUE(text.contains(QStringLiteral("[AIAssistant] - audioData size: 3 bytes")));
    EXPECT_TRUE(text.contains(QStringLiteral("[AIAssistant] AI 处理成功")));
    EXPECT_FALSE(text.contains(QStringLiteral("[AIAssistant] - result:")));
}
