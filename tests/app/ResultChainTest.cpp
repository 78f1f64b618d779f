// The result chain against the fake API server: correction and translation around the typing.
#include "app/CoordinatorFixture.h"
#include "app/DictationMessages.h"

#include <thread>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// Runs recognised texts through the coordinator's result chain: optional rewrite, optional
// translation, typing, then an optional Enter. Reply selects the fake server's answer to either
// step, and run() notes which requests had arrived at the moment of typing, so the table can check
// the order as well as the text. A failed or textless step is expected to hand on the text it
// received. Later tests cover an empty text, a new dictation starting in mid-chain, paste outcomes
// that arrive late, and two texts following each other.
enum class Reply { Ok, Failed, Textless };

class ResultChainTest : public CoordinatorFixture {
protected:
    // The text is used for Ok alone. Failed reports its error in the envelope's code, and Textless
    // gives code 0 with an empty data object, so the step succeeds without bringing a text.
    static FakeApiServer::Reply reply(Reply kind, const char* text)
    {
        switch (kind) {
        case Reply::Ok:
            return FakeApiServer::json(QByteArray(R"({"code":0,"data":{"text":")") + text + R"("}})");
        case Reply::Failed:
            return FakeApiServer::json(R"({"code":500,"msg":"服务繁忙"})");
        case Reply::Textless:
            break;
        }
        return FakeApiServer::json(R"({"code":0,"data":{}})");
    }

    // Runs the chain for the text; answers the requests the server had when the text was typed.
    QStringList run(const QString& text)
    {
        QStringList requestsAtTyping;
        // The hook runs as the text is typed, so the report requests that follow stay out of the
        // list. It refers to a local of this method and must be cleared before returning.
        textInput.onType = [&](const QString&) {
            for (const auto& request : server().requests())
                requestsAtTyping.append(request.relativePath);
        };
        coordinator().handleSuccessfulRecognition({.text = text, .over_over = false}, workspace.frontmost);
        EXPECT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); })) << text.toStdString();
        textInput.onType = nullptr;
        // The reports of the typed text reach the server before anything else happens.
        EXPECT_TRUE(waitUntil([&] {
            return !server().requests("qasr/recognize/update").isEmpty() && !server().requests("auth/mev2").isEmpty();
        }));
        return requestsAtTyping;
    }
};

} // namespace

TEST_F(ResultChainTest, CorrectionAndTranslationAroundTheTyping)
{
    struct Case {
        bool correction;
        std::optional<QString> language;
        Reply rewrite;
        Reply translation;
        QString typed;
        QStringList requests; // before the typing
        QString logLine;
    };
    const QString rewriteFailed = QStringLiteral("智能优化失败: 智能优化API错误: 服务繁忙，使用原始文本");
    // With correction off, the languages default, none, empty and "null" send no request. When the
    // rewrite fails and the language is en, the translation still runs, on the original text. A
    // textless answer logs success with 长度 2 -> 长度 2, because the two-character original is passed
    // on.
    const Case cases[] = {
        {false, "default", Reply::Ok, Reply::Ok, "原文", {}, "识别成功，原始文本: 长度 2"},
        {false, std::nullopt, Reply::Ok, Reply::Ok, "原文", {}, "识别成功，原始文本: 长度 2"},
        {false, "", Reply::Ok, Reply::Ok, "原文", {}, "识别成功，原始文本: 长度 2"},
        {false, "null", Reply::Ok, Reply::Ok, "原文", {}, "识别成功，原始文本: 长度 2"},
        {true, "default", Reply::Ok, Reply::Ok, "改写", {"qasr/rewrite"}, "智能优化成功: 长度 2 -> 长度 2"},
        {true, "default", Reply::Failed, Reply::Ok, "原文", {"qasr/rewrite"}, rewriteFailed},
        {true, "default", Reply::Textless, Reply::Ok, "原文", {"qasr/rewrite"}, "智能优化成功: 长度 2 -> 长度 2"},
        {false, "en", Reply::Ok, Reply::Ok, "译文", {"translation/translate"}, "翻译成功: 长度 2 -> 长度 2"},
        {false, "en", Reply::Ok, Reply::Textless, "原文", {"translation/translate"}, "翻译成功: 长度 2 -> 长度 2"},
        {true, "en", Reply::Ok, Reply::Ok, "译文", {"qasr/rewrite", "translation/translate"}, "翻译成功: 长度 2 -> 长度 2"},
        {true, "en", Reply::Failed, Reply::Ok, "译文", {"qasr/rewrite", "translation/translate"}, "翻译成功: 长度 2 -> 长度 2"},
        {true, "en", Reply::Ok, Reply::Failed, "改写", {"qasr/rewrite", "translation/translate"},
         "翻译失败: 翻译API错误: 服务繁忙，使用识别/改写后的文本"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("correction %1, language %2, rewrite %3, translation %4")
                         .arg(c.correction).arg(c.language.value_or("(none)")).arg(int(c.rewrite)).arg(int(c.translation))
                         .toStdString());
        settings().setBool("/vorlin/text_correction/enabled", c.correction);
        settings().set("/vorlin/output/language", c.language ? std::optional<SettingsStore::Value>(*c.language) : std::nullopt);
        server().setReply("POST", "qasr/rewrite", reply(c.rewrite, "改写"));
        server().setReply("POST", "translation/translate", reply(c.translation, "译文"));
        server().clearRequests();
        textInput.typed.clear();
        overlay.take();
        // Several rows expect the same log line, so only text written during this row may satisfy
        // the check.
        const int logStart = log().size();

        EXPECT_EQ(run("原文"), c.requests);
        EXPECT_EQ(textInput.typed, QStringList{c.typed});
        // A failed step shows no toast: the overlay just finishes, and the failure is told in the
        // log.
        EXPECT_EQ(overlay.log, QStringList{"finishRecognizing"});
        EXPECT_TRUE(log().mid(logStart).contains(c.logLine)) << c.logLine.toStdString();
        if (c.language == "en") {
            const auto translations = server().requests("translation/translate");
            ASSERT_EQ(translations.size(), 1);
            EXPECT_EQ(translations[0].json().value("target_language").toString(), "en");
        }
        if (c.correction) {
            const auto rewrites = server().requests("qasr/rewrite");
            ASSERT_EQ(rewrites.size(), 1);
            EXPECT_EQ(rewrites[0].json().value("app_id").toString(), "org.example.notes");
        }
    }
}

TEST_F(ResultChainTest, AnEmptyTextCollapsesAndSaysSo)
{
    settings().setBool("/vorlin/text_correction/enabled", true);
    settings().setString("/vorlin/output/language", "en");
    // A missing text and an empty one take the same path, which ends before correction and
    // translation although both are switched on.
    for (const std::optional<QString>& text : {std::optional<QString>(), std::optional<QString>("")}) {
        coordinator().handleSuccessfulRecognition({.text = text, .over_over = false}, workspace.frontmost);
        EXPECT_EQ(overlay.take(), (QStringList{"finishRecognizing", "toast 没有识别到文字"}));
    }
    // Leaves real time for a wrongly started request to arrive before the emptiness is checked.
    TestEnvironment::spin(200ms);
    EXPECT_TRUE(textInput.typed.isEmpty());
    EXPECT_TRUE(server().requests().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("识别文本为空")));
}

TEST_F(ResultChainTest, AChainOvertakenByANewDictationTypesAtItsKeyUpAndLeavesItsOverlay)
{
    settings().setBool("/vorlin/text_correction/enabled", true);
    FakeApiServer::Reply slow = reply(Reply::Ok, "改写");
    slow.fault = FakeApiServer::Fault::Delay;
    // The delay leaves room to start the new dictation before the rewrite comes back.
    slow.delay = 300ms;
    server().setReply("POST", "qasr/rewrite", slow);
    coordinator().handleSuccessfulRecognition({.text = "原文", .over_over = false}, workspace.frontmost);
    press(); // a new dictation while the rewrite is under way
    ASSERT_TRUE(waitForStream());
    // Drops the calls made so far, so a finishRecognizing found below would come from the old
    // chain.
    overlay.take();
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("智能优化成功")); }));
    TestEnvironment::spin(100ms);
    EXPECT_TRUE(textInput.typed.isEmpty()) << "not while the new dictation's key is held";
    EXPECT_TRUE(overlay.calls("finishRecognizing").isEmpty());
    EXPECT_TRUE(coordinator().isRealtimeRecognizing());
    scheduler.advance(1s);
    release();
    // No wait comes first: the held-back text has to be typed by the time release() returns.
    EXPECT_EQ(textInput.typed, QStringList{"改写"});
}

TEST_F(ResultChainTest, WhatBecameOfAPasteLaterIsToldOnTheOverlay)
{
    using FollowUp = ClipboardTool::FollowUp;
    // Checked first, as the loop calls it directly.
    ASSERT_TRUE(textInput.followUp);
    struct Case {
        FollowUp followUp;
        QString call;
    };
    const Case cases[] = {
        {FollowUp::LateRead, QStringLiteral("dismissToast ") + DictationMessages::LeftOnClipboard},
        {FollowUp::ClipboardTaken, QStringLiteral("toast ") + DictationMessages::ClipboardTaken},
    };
    for (const Case& c : cases) {
        overlay.take();
        // join() ends the thread before the check, so an empty overlay there means the call was
        // queued and not made from the foreign thread; advancing by 0 ms then runs it.
        std::thread([&] { textInput.followUp(c.followUp); }).join(); // from the clipboard's own thread
        EXPECT_TRUE(overlay.log.isEmpty()) << "on the main thread, in its turn";
        scheduler.advance(0ms);
        EXPECT_EQ(overlay.take(), QStringList{c.call});
    }
}

// A text that did not reach the field gets no Enter either: that would submit the user's draft
// without it, or a login form.
TEST_F(ResultChainTest, ATextNotTypedIsToldOnTheOverlayAndGetsNoAutomaticEnter)
{
    settings().setString("/vorlin/over_over/enable", "true");
    struct Case {
        const char* name;
        bool leftOnClipboard;
        bool passwordRefused;
        QStringList toasts;
        qsizetype presses;
    };
    const Case cases[] = {
        {"typed", false, false, {}, 1},
        {"left on the clipboard", true, false, {DictationMessages::LeftOnClipboard}, 0},
        {"a password refused", false, true, {DictationMessages::PasswordNotTyped}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        textInput.leftOnClipboard = c.leftOnClipboard;
        textInput.passwordRefused = c.passwordRefused;
        textInput.typed.clear();
        posted.clear();
        overlay.take();
        coordinator().handleSuccessfulRecognition({.text = "原文", .over_over = true}, workspace.frontmost);
        ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
        EXPECT_TRUE(waitUntil([&] { return overlay.toasts() == c.toasts; })) << "told once the outcome came back";
        // The next text goes once this one's Enter is over or left out.
        coordinator().handleSuccessfulRecognition({.text = "下一句", .over_over = false}, workspace.frontmost);
        // Typing the second text depends on the fake clock, which stands still unless it is moved
        // inside the wait.
        ASSERT_TRUE(waitUntil([&] {
            scheduler.advance(100ms);
            return textInput.typed.size() == 2;
        }));
        // The second text has over_over unset and adds no Enter, so the size is still that of the
        // first text: 1 when it was typed, otherwise 0.
        EXPECT_EQ(posted.size(), c.presses);
        // The overlay is not emptied between the two texts and the failure flags stay set, so the
        // same toast is expected twice.
        EXPECT_TRUE(waitUntil([&] { return overlay.toasts() == c.toasts + c.toasts; })) << "the next text told too";
    }
}

// A text's automatic Enter goes before the next text: it would submit that one too.
TEST_F(ResultChainTest, AnAutomaticEnterIsPressedBeforeTheNextTextIsTyped)
{
    settings().setString("/vorlin/over_over/enable", "true");
    QList<qsizetype> pressesBeforeTyping;
    // Records how many Enters had been posted at each typing: 0 before the first text, 1 before
    // the second. An Enter that came too late would give 0, 0.
    textInput.onType = [&](const QString&) { pressesBeforeTyping.append(posted.size()); };
    coordinator().handleSuccessfulRecognition({.text = "第一句", .over_over = true}, workspace.frontmost);
    // Handed over before the clock moves, so this text has to wait its turn behind the first one's
    // Enter.
    coordinator().handleSuccessfulRecognition({.text = "第二句", .over_over = true}, workspace.frontmost);
    // The clock goes on until both presses are over, whatever each step waits for.
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(100ms);
        return posted.size() == 2;
    }));
    EXPECT_EQ(textInput.typed, (QStringList{"第一句", "第二句"}));
    EXPECT_EQ(pressesBeforeTyping, (QList<qsizetype>{0, 1}));
}

