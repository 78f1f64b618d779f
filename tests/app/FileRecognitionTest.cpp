// The traditional mode's file path: the newest recording, its size rule, the device or the server
// engine, and a completion that a newer dictation overtook.
#include "app/CoordinatorFixture.h"

#include "util/FileUtils.h"

#include <QDir>
#include <QFile>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// Each test starts in the traditional mode with the device engine off and a successful upload
// reply, so a test sets only what it changes. The recordings are removed afterwards because the
// code under test picks the newest file in that directory, and one test counts on finding none.
class FileRecognitionTest : public CoordinatorFixture {
protected:
    void SetUp() override
    {
        CoordinatorFixture::SetUp();
        settings().setString("/vorlin/speech/recognition_mode", "traditional");
        settings().setString("/vorlin/local_asr/enabled", "false");
        server().setReply("POST", "qasr/recognize", FakeApiServer::json(R"({"code":0,"data":{"text":"文件结果","id":"r7"}})"));
    }
    void TearDown() override
    {
        QDir(FileUtils::longAudioDirectory()).removeRecursively();
        CoordinatorFixture::TearDown();
    }

    // Writes filler bytes, not audio: only the size matters to these tests. The name is fixed and
    // the file truncated, so a second call replaces the first recording. A failed ASSERT here
    // leaves only this helper, and the calling test runs on.
    void record(qsizetype bytes)
    {
        QFile file(FileUtils::longAudioDirectory() + QStringLiteral("/latest.m4a"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(bytes, '\x02'));
    }
};

} // namespace

TEST_F(FileRecognitionTest, OnlyRecordingsOf10240BytesOrMoreAreSent)
{
    record(10239);
    coordinator().processRecordingAndRecognize();
    // The refusal is complete when the call returns, so nothing is waited for. One byte under the
    // limit gives the toast and the sound but no upload; the single request counted further down
    // confirms that.
    EXPECT_EQ(overlay.take(), (QStringList{"finishRecognizing", "toast 你刚才说得有点短，再多说一点试试", "finishRecognizing"}));
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(log().contains(QStringLiteral("音频文件太小(10239 bytes)，跳过识别")));

    record(10240);
    coordinator().processRecordingAndRecognize();
    // Recognition is under way as soon as the call returns and ends with the reply, so the flag is
    // read once before the wait and once after the text is typed.
    EXPECT_TRUE(coordinator().isCurrentlyRecognizing());
    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    EXPECT_EQ(textInput.typed, QStringList{"文件结果"});
    EXPECT_FALSE(coordinator().isCurrentlyRecognizing());
    const auto uploads = server().requests("qasr/recognize");
    ASSERT_EQ(uploads.size(), 1);
    QHash<QByteArray, QByteArray> fields;
    for (const auto& part : uploads[0].parts())
        fields.insert(part.name, part.value);
    EXPECT_EQ(fields.value("file_type"), "m4a");
    EXPECT_EQ(fields.value("app_id"), "org.example.notes");
    EXPECT_EQ(fields.value("os_type"), "macos");
    EXPECT_FALSE(fields.contains("out_language")) << "the default output language sends none";
    // The upload carries the whole file, byte for byte in length: 10240 written, 10240 received.
    EXPECT_EQ(fields.value("file").size(), 10240);
}

TEST_F(FileRecognitionTest, OnlyTheExactTextTrueChoosesTheDeviceEngine)
{
    record(20000);
    // Near misses of "true" must still go to the server. The typed texts are cleared in each
    // round, or the wait would be met at once by the text of the round before; the requests are
    // cleared so that each value counts its own.
    for (const char* value : {"TRUE", "1"}) {
        settings().setString("/vorlin/local_asr/enabled", value);
        server().clearRequests();
        textInput.typed.clear();
        coordinator().processRecordingAndRecognize();
        ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); })) << value;
        EXPECT_EQ(server().requests("qasr/recognize").size(), 1) << value;
    }
    // No model on this machine: the device engine fails, with the toast of an unheard text.
    settings().setString("/vorlin/local_asr/enabled", "true");
    // With the earlier uploads forgotten, an empty request list at the end shows that a failed
    // device recognition does not fall back to the server.
    server().clearRequests();
    overlay.take();
    coordinator().processRecordingAndRecognize();
    ASSERT_TRUE(waitUntil([&] { return !overlay.toasts().isEmpty(); }));
    EXPECT_EQ(overlay.toasts(), QStringList{"这次没听清，我们再来一次"});
    EXPECT_TRUE(server().requests("qasr/recognize").isEmpty());
    EXPECT_FALSE(coordinator().isCurrentlyRecognizing());
    EXPECT_TRUE(log().contains(QStringLiteral("[LocalASR] 本地识别失败: ")));
    EXPECT_TRUE(log().contains(QStringLiteral("当前前台应用: 记事本, 进程ID: 4242, Bundle ID: org.example.notes")));
}

TEST_F(FileRecognitionTest, ServerFailuresShowTheirTexts)
{
    record(20000);
    // The refusal is the code inside the JSON body, and it leads to the sign-in toast rather than
    // the general one.
    server().setReply("POST", "qasr/recognize", FakeApiServer::json(R"({"code":401,"msg":"未授权"})"));
    coordinator().processRecordingAndRecognize();
    ASSERT_TRUE(waitUntil([&] { return !overlay.toasts().isEmpty(); }));
    EXPECT_EQ(overlay.toasts(), QStringList{"你还没登录，先登录再试试"});
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(textInput.typed.isEmpty());
}

TEST_F(FileRecognitionTest, ACompletionAfterCancelDeliversNothing)
{
    record(20000);
    FakeApiServer::Reply slow = FakeApiServer::json(R"({"code":0,"data":{"text":"迟到的结果"}})");
    // The reply is held back for 300 ms so that the press below lands between the request and its
    // answer.
    slow.fault = FakeApiServer::Fault::Delay;
    slow.delay = 300ms;
    server().setReply("POST", "qasr/recognize", slow);
    coordinator().processRecordingAndRecognize();
    // Waiting until the server has the request makes sure that the press cancels a recognition in
    // flight, not one yet to be sent.
    ASSERT_TRUE(waitUntil([&] { return !server().requests("qasr/recognize").isEmpty(); }));
    press(); // cancels the running recognition
    EXPECT_FALSE(coordinator().isCurrentlyRecognizing());
    ASSERT_TRUE(waitForStream());
    // Drops what the new press itself has shown. Anything logged from here on would come from the
    // overtaken completion, and the 600 ms spin outlasts its 300 ms delay.
    overlay.take();
    TestEnvironment::spin(600ms);
    EXPECT_TRUE(textInput.typed.isEmpty());
    EXPECT_TRUE(overlay.log.isEmpty()) << overlay.log.join(", ").toStdString();
    EXPECT_TRUE(coordinator().isRealtimeRecognizing());
}

TEST_F(FileRecognitionTest, NoRecordingOrTheRealtimeModeEndSilently)
{
    coordinator().processRecordingAndRecognize();
    EXPECT_TRUE(log().contains(QStringLiteral("没有找到录音文件")));
    // At 20000 bytes the file passes the size rule, so only the realtime mode can be what stops
    // this second call. Both calls still finish the overlay and play the sound, but show no toast.
    record(20000);
    settings().setString("/vorlin/speech/recognition_mode", "realtime");
    coordinator().processRecordingAndRecognize();
    EXPECT_EQ(overlay.take(), (QStringList{"finishRecognizing", "finishRecognizing"}));
    EXPECT_EQ(sounds, 2);
    TestEnvironment::spin(100ms);
    EXPECT_TRUE(server().requests("qasr/recognize").isEmpty());
}

TEST_F(FileRecognitionTest, TheLimitOfAFileRecordingStopsItAndRecognisesTheNewestFile)
{
    // The recorder supplies the file here, not record(). The limit has to stop it before the
    // newest file is looked up, and the 20000 bytes in the upload's last part are that
    // recording's.
    ASSERT_TRUE(recorder->startRecording(FileUtils::longAudioDirectory() + QStringLiteral("/limit.m4a")));
    coordinator().handleRecordingLimit("traditional");
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    EXPECT_EQ(server().requests("qasr/recognize").value(0).parts().last().value.size(), 20000);

    sharedRecording = "tiny"; // kept no usable file
    ASSERT_TRUE(recorder->startRecording(FileUtils::longAudioDirectory() + QStringLiteral("/short.m4a")));
    coordinator().handleRecordingLimit("traditional");
    EXPECT_EQ(overlay.toasts(), QStringList{"你刚才说得有点短，再多说一点试试"});
    EXPECT_EQ(recorder->lastFailureReason(), std::nullopt) << "read and reset";
    // Still the one upload of the first half: after a recording without a usable file, no older
    // one is sent in its place.
    EXPECT_EQ(server().requests("qasr/recognize").size(), 1);
}
