// The assistant press on recorders that write files of a chosen size: what goes to the server,
// what is typed, and how an earlier press's answer meets a newer press.
#include "app/CoordinatorFixture.h"
#include "app/DictationMessages.h"

#include "support/FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

class AssistantModeTest : public CoordinatorFixture {
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp runs, so that it is in place for whatever is built there.
        makeAssistantRecorder = [this] {
            // Counted when a recorder is made, so a press that gets none takes no number, while a
            // dropped press uses its number up.
            const int press = ++m_presses;
            // The file consists of the press's digit repeated, so an upload shows which press it
            // came from; one character holds presses 1 to 9. The size is read when the file's
            // content is asked for, so a test can change it between presses.
            return makeRecorder([this, press] { return QByteArray(fileSize, char('0' + press)); });
        };
        CoordinatorFixture::SetUp();
        server().setReply("POST", "qasr/recognize_assistant", FakeApiServer::json(R"({"code":0,"data":{"text":"答案"}})"));
    }

    // The press's file (by its number) and source text of each request so far.
    QStringList requests()
    {
        // Gives one line per request, such as "press 1 / 第一段", or just "press 2" when no source
        // text was sent.
        QStringList sent;
        for (const auto& request : server().requests("qasr/recognize_assistant")) {
            QString line;
            for (const auto& part : request.parts()) {
                // Put in front, so the line reads the same whichever part comes first in the
                // upload.
                if (part.name == "file")
                    line.prepend(QString("press %1").arg(QChar(part.value.at(0))));
                if (part.name == "source_text")
                    line += " / " + QString::fromUtf8(part.value);
            }
            sent.append(line);
        }
        return sent;
    }
    // The presses' files that are still there.
    QStringList pressFiles() const
    {
        // Keeps the order of recordedFiles, so the two lists are equal as long as nothing has been
        // removed.
        QStringList left;
        for (const QString& path : recordedFiles) {
            if (QFile::exists(path))
                left.append(path);
        }
        return left;
    }

    // The assistant key goes down and stays down past the grace.
    void assistantPress()
    {
        coordinator().assistantModeKeyDown();
        // The scheduler's time is moved by hand: the grace passes at once, without real waiting.
        scheduler.advance(DictationLimits::Grace);
    }

    // Large enough for the recorder to keep the file; a test sets 10 to get a recording that is
    // too short.
    qint64 fileSize = 4096;

private:
    int m_presses = 0;
};

} // namespace

TEST_F(AssistantModeTest, TheSelectionAndThisPressesRecordingGoOutAndTheAnswerIsTyped)
{
    // These settings are switched on so that the checks at the end mean something: still a single
    // request and no posted key. The language does have an effect, as out_language in the request.
    settings().setBool("/vorlin/text_correction/enabled", true);
    settings().setString("/vorlin/output/language", "en");
    settings().setString("/vorlin/over_over/enable", "true");
    textInput.selection = "选中的五字";
    assistantPress();
    EXPECT_TRUE(coordinator().isAssistantMode());
    // The selection is read on another thread, so the context is not there right after the press
    // and has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return coordinator().assistantModeContext() == "选中的五字"; })) << "read on the typing thread";
    ASSERT_EQ(recordedFiles.size(), 1);
    EXPECT_TRUE(QFileInfo(recordedFiles[0]).fileName().startsWith("vorlin-assistant-")) << "a file of this press's own";
    EXPECT_EQ(FileModes::permissions(QFileInfo(recordedFiles[0]).absolutePath()), 0700) << "in a folder of the user's alone";
    EXPECT_EQ(pressFiles(), recordedFiles);
    coordinator().assistantModeKeyUp();
    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    EXPECT_EQ(textInput.typed, QStringList{"答案"});
    EXPECT_EQ(requests(), QStringList{"press 1 / 选中的五字"});
    // The recognition language check looks for the part anywhere in the upload, as the order of
    // parts is not fixed here.
    const auto parts = server().requests("qasr/recognize_assistant")[0].parts();
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const auto& part) {
        return part.name == "out_language" && part.value == "en";
    }));
    // Keeps only the start and finish calls, in their order, so other overlay calls do not disturb
    // the comparison.
    EXPECT_EQ(overlay.log.filter(QRegularExpression("^(start|finish)")),
              (QStringList{"startRecording", "startRecognizing", "finishRecognizing"}));
    EXPECT_FALSE(coordinator().isAssistantMode());
    EXPECT_EQ(coordinator().assistantModeContext(), std::nullopt);
    EXPECT_TRUE(pressFiles().isEmpty());
    // The source "选中的五字" has five characters; its length may be logged, the text may not.
    EXPECT_TRUE(log().contains("[AssistantMode] - context: 5 个字符"));
    EXPECT_FALSE(log().contains("[AssistantMode] - context: '")) << "the selection itself is not logged";
    // Gives late work real time to appear; without it the next two checks would pass before a
    // stray request could go out.
    TestEnvironment::spin(200ms);
    EXPECT_EQ(server().requests().size(), 1) << "no rewrite, translation or report";
    EXPECT_TRUE(posted.isEmpty()) << "no automatic Enter";
}

TEST_F(AssistantModeTest, WithoutASelectionTheCopyOrNothingIsTheSource)
{
    // Neither a selection nor a PRIMARY text is set, which leaves the copy as the only source.
    textInput.copiedSelection = "复制来的";
    assistantPress();
    coordinator().assistantModeKeyUp();
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 1; }));
    // With the copy gone as well there is no source: the request carries no source_text and the
    // answer is generated from speech alone.
    textInput.copiedSelection.reset();
    assistantPress();
    coordinator().assistantModeKeyUp();
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 2; }));
    EXPECT_EQ(requests(), (QStringList{"press 1 / 复制来的", "press 2"}));
    EXPECT_TRUE(log().contains("[AssistantMode] 未检测到选中文本，进入生成模式"));

    // A press whose key up never came: its recording is dropped, the next press's is sent.
    assistantPress();
    // Press 3 was never released and gives way to press 4, whose recording is the one sent.
    assistantPress();
    coordinator().assistantModeKeyUp();
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 3; }));
    EXPECT_EQ(requests().last(), "press 4");
    EXPECT_TRUE(pressFiles().isEmpty());
}

TEST_F(AssistantModeTest, AnAnswerLeftOnTheClipboardIsToldOnTheOverlay)
{
    textInput.leftOnClipboard = true;
    assistantPress();
    coordinator().assistantModeKeyUp();
    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    // The text counts as typed in the fake input, but the user has to paste it, so the overlay
    // says so.
    EXPECT_EQ(overlay.toasts(), QStringList{DictationMessages::LeftOnClipboard});
}

// The earlier answer is typed first, once the newer press's key is up (no key is posted over the
// user's), and leaves that press's state alone.
TEST_F(AssistantModeTest, AnEarlierPressesAnswerIsTypedButLeavesTheNewerPressAlone)
{
    FakeApiServer::Reply slow = FakeApiServer::json(R"({"code":0,"data":{"text":"第一个答案"}})");
    // Holds the first answer back for 300 ms, long enough for the second press to be down when it
    // arrives.
    slow.fault = FakeApiServer::Fault::Delay;
    slow.delay = 300ms;
    server().setReply("POST", "qasr/recognize_assistant", slow);
    textInput.selection = "第一段";
    assistantPress();
    coordinator().assistantModeKeyUp();
    textInput.selection = "第二段";
    assistantPress();
    // Empties the overlay's log, so the check below sees only what happens during the newer press.
    overlay.take();

    // The log line tells that the first answer has arrived; nothing typed could tell it, as the
    // text is held back.
    ASSERT_TRUE(waitUntil([&] { return log().contains("[AssistantMode] AI 处理成功"); }));
    // Leaves time for a wrong early typing to happen before the check that there was none.
    TestEnvironment::spin(100ms);
    EXPECT_TRUE(textInput.typed.isEmpty()) << "not while the newer press is held";
    EXPECT_TRUE(coordinator().isAssistantMode());
    EXPECT_EQ(coordinator().assistantModeContext(), "第二段");
    EXPECT_TRUE(overlay.calls("finishRecognizing").isEmpty());

    // Replaced before the key goes up, because the second request is sent only after that.
    server().setReply("POST", "qasr/recognize_assistant", FakeApiServer::json(R"({"code":0,"data":{"text":"第二个答案"}})"));
    coordinator().assistantModeKeyUp();
    // Checked without a wait: the key up itself releases the held answer, before the second
    // request can be answered.
    EXPECT_EQ(textInput.typed, QStringList{"第一个答案"}) << "typed at the key up";
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 2; }));
    EXPECT_EQ(textInput.typed, (QStringList{"第一个答案", "第二个答案"}));
    EXPECT_EQ(requests(), (QStringList{"press 1 / 第一段", "press 2 / 第二段"}));
    EXPECT_FALSE(coordinator().isAssistantMode());
}

TEST_F(AssistantModeTest, APressAnotherKeyJoinedIsDroppedAndLeavesARunningRequestAlone)
{
    FakeApiServer::Reply slow = FakeApiServer::json(R"({"code":0,"data":{"text":"第一个答案"}})");
    slow.fault = FakeApiServer::Fault::Delay;
    slow.delay = 300ms;
    server().setReply("POST", "qasr/recognize_assistant", slow);
    assistantPress();
    coordinator().assistantModeKeyUp(); // answering
    // An empty list shows that the first recording has been sent and removed, so the cancelled
    // press below cannot touch it.
    ASSERT_TRUE(waitUntil([&] { return pressFiles().isEmpty(); })) << "sent once its selection was read";
    assistantPress();
    coordinator().assistantModeKeyCancelled(ShortcutManager::Interruption::Key); // Control+Shift+T
    // False although the first request is still running: the mode belonged to the cancelled press.
    EXPECT_FALSE(coordinator().isAssistantMode());
    EXPECT_TRUE(pressFiles().isEmpty()) << "the cancelled press's recording is gone";
    // The key still comes up after the cancellation; that must send nothing and is only logged.
    coordinator().assistantModeKeyUp();
    EXPECT_TRUE(log().contains("[AssistantMode] 非 AI 助手模式，忽略"));

    // The cancellation must not take the first press's answer with it.
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 1; }));
    EXPECT_EQ(textInput.typed, QStringList{"第一个答案"});
    EXPECT_EQ(requests(), QStringList{"press 1"}) << "only the first press was sent";
    EXPECT_TRUE(overlay.toasts().isEmpty());
}

TEST_F(AssistantModeTest, APressRefusedForTheSignedOutUserLeavesTheRunningRequestItsAnswer)
{
    FakeApiServer::Reply slow = FakeApiServer::json(R"({"code":0,"data":{"text":"答案"}})");
    slow.fault = FakeApiServer::Fault::Delay;
    slow.delay = 300ms;
    server().setReply("POST", "qasr/recognize_assistant", slow);
    assistantPress();
    coordinator().assistantModeKeyUp(); // answering
    // Signed out only after the first press was released, so its request is on the way while the
    // next press is refused.
    settings().remove(UserManager::TokenKey);
    overlay.take();
    assistantPress();
    // The whole overlay log is compared: the refused press shows its toast and starts no recording
    // box.
    EXPECT_EQ(overlay.take(), QStringList{"toast 你还没登录，先登录再试试"});
    EXPECT_TRUE(coordinator().isAssistantMode()) << "the running press's state is its own";
    // The key up of the refused press must not end the running one, whose answer is still to come.
    coordinator().assistantModeKeyUp();

    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    EXPECT_EQ(textInput.typed, QStringList{"答案"});
    // Exactly once, although two keys came up while the request was running.
    EXPECT_EQ(overlay.calls("finishRecognizing").size(), 1) << "the recognising box collapses";
    EXPECT_FALSE(coordinator().isAssistantMode());
}

// Walks through the ways a press can end without an answer: no press at all, a recording too
// short, an empty answer, a server error and a signed-out user.
TEST_F(AssistantModeTest, FailuresCleanUpWithoutTyping)
{
    coordinator().assistantModeKeyUp(); // no press since the last clean-up
    EXPECT_TRUE(log().contains("[AssistantMode] 非 AI 助手模式，忽略"));

    // Too small to be kept, so the press ends with a toast and leaves the mode at once, without a
    // request to wait for.
    fileSize = 10; // the recorder keeps no file
    assistantPress();
    coordinator().assistantModeKeyUp();
    EXPECT_EQ(overlay.toasts(), QStringList{"你刚才说得有点短，再多说一点试试"});
    EXPECT_FALSE(coordinator().isAssistantMode());
    EXPECT_TRUE(pressFiles().isEmpty());

    fileSize = 4096;
    // First a success without a text, then an error envelope. Both collapse the recognising box
    // and are told only in the log, not by a toast.
    for (const QByteArray& reply : {QByteArray(R"({"code":0,"data":{}})"), QByteArray(R"({"code":7,"msg":"不行"})")}) {
        server().setReply("POST", "qasr/recognize_assistant", FakeApiServer::json(reply));
        overlay.take();
        assistantPress();
        coordinator().assistantModeKeyUp();
        // Nothing is typed in these cases, so the end of the mode is the sign that the answer has
        // been handled.
        ASSERT_TRUE(waitUntil([&] { return !coordinator().isAssistantMode(); }));
        EXPECT_EQ(overlay.calls("finishRecognizing").size(), 1);
        EXPECT_TRUE(overlay.toasts().isEmpty());
    }
    EXPECT_TRUE(textInput.typed.isEmpty());
    EXPECT_TRUE(log().contains("[AssistantMode] AI 返回结果为空"));
    EXPECT_TRUE(log().contains("[AssistantMode] AI 处理失败: "));

    settings().remove(UserManager::TokenKey);
    overlay.take();
    assistantPress();
    // Taking the log also empties it, so the last check below speaks of the key up alone.
    EXPECT_EQ(overlay.take(), QStringList{"toast 你还没登录，先登录再试试"});
    EXPECT_FALSE(coordinator().isAssistantMode());
    coordinator().assistantModeKeyUp();
    EXPECT_TRUE(overlay.log.isEmpty());
}

// Nothing is posted while the key is held: the selection is read through the bus, else from
// PRIMARY; the copy chord is asked for only at the key up.
TEST_F(AssistantModeTest, TheSelectionIsReadWithoutKeysWhileHeldAndCopiedOnlyAtTheKeyUp)
{
    struct Case {
        const char* name;
        std::optional<QString> bus, primary, copied;
        // Counts the copy chords expected once the key is up: none when the bus or PRIMARY has
        // already given a text.
        int copiesAtKeyUp;
        QString request;
    };
    // The sources ranked after the expected one hold texts too, so a wrong order would show in the
    // request. The press numbers follow the order of the cases.
    const Case cases[] = {
        {"the bus", "总线", "主选择", "复制", 0, "press 1 / 总线"},
        {"PRIMARY", std::nullopt, "主选择", "复制", 0, "press 2 / 主选择"},
        {"the copy at the key up", std::nullopt, std::nullopt, "复制", 1, "press 3 / 复制"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        textInput.selection = c.bus;
        textInput.primarySelection = c.primary;
        textInput.copiedSelection = c.copied;
        textInput.copies = 0;
        // Texts from earlier cases stay in the list, so the wait below looks for one more than
        // there were.
        const qsizetype typed = textInput.typed.size();
        assistantPress();
        // The grace has passed and the key is still down; a copy chord now would mix with the keys
        // the user holds.
        EXPECT_EQ(textInput.copies, 0) << "no copy chord while the key is held";
        coordinator().assistantModeKeyUp();
        ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == typed + 1; }));
        EXPECT_EQ(textInput.copies, c.copiesAtKeyUp);
        EXPECT_EQ(requests().last(), c.request);
    }
}

// Within the grace the press may be a shortcut: no overlay, no toast, no request; released in it,
// it was too short.
TEST_F(AssistantModeTest, WithinTheGraceThePressShowsNothingAndAReleaseIsTooShort)
{
    coordinator().assistantModeKeyDown();
    // 100 ms short of the grace, so the press is still undecided.
    scheduler.advance(DictationLimits::Grace - 100ms);
    EXPECT_TRUE(overlay.log.isEmpty()) << overlay.log.join(", ").toStdString();
    coordinator().assistantModeKeyUp();
    EXPECT_EQ(overlay.take(), QStringList{"toast " + DictationMessages::TooShort});
    EXPECT_FALSE(coordinator().isAssistantMode());
    // A recording made during the grace must be removed as well.
    EXPECT_TRUE(pressFiles().isEmpty());

    // Signed out, the press would end in the login toast if it lasted; the cancellation within the
    // grace must prevent even that.
    settings().remove(UserManager::TokenKey);
    coordinator().assistantModeKeyDown();
    scheduler.advance(DictationLimits::Grace - 100ms);
    coordinator().assistantModeKeyCancelled(ShortcutManager::Interruption::Key); // Control+Shift+T: not even the login toast
    // Goes well past the end of the grace: a timer left over from the cancelled press would fire
    // here.
    scheduler.advance(1s);
    EXPECT_TRUE(overlay.log.isEmpty()) << overlay.log.join(", ").toStdString();
    // The scheduler's time does not move the network or the typing thread, so they get real time
    // before the checks.
    TestEnvironment::spin(200ms);
    EXPECT_TRUE(server().requests("qasr/recognize_assistant").isEmpty());
    EXPECT_TRUE(textInput.typed.isEmpty());
}

// A press dropped before its selection came back leaves no context behind once it comes.
TEST_F(AssistantModeTest, APressDroppedBeforeItsSelectionCameKeepsNoneOfIt)
{
    // Both ways of dropping a press come before the scheduler has moved, so within the grace.
    const std::function<void()> drops[] = {
        [&] { coordinator().assistantModeKeyUp(); }, // too short
        [&] { coordinator().assistantModeKeyCancelled(ShortcutManager::Interruption::Key); },
    };
    textInput.selection = "选中";
    for (const auto& drop : drops) {
        coordinator().assistantModeKeyDown();
        // Follows the key down directly, before the test has let the selection's answer be
        // handled.
        drop();
        TestEnvironment::spin(100ms); // the selection's answer arrives
        EXPECT_FALSE(coordinator().isAssistantMode());
        // A late selection must not be stored: it would stand as the context of a press that no
        // longer exists.
        EXPECT_EQ(coordinator().assistantModeContext(), std::nullopt);
    }
}
