// Recording with the real recorder on a fake capture, the timer and the overlay.

#include "history/LongRecordingFixture.h"

#include <cmath>
#include <thread>

namespace {

// Drives the manager through the real recorder. Audio comes from speak(), time from m_now and
// timer ticks from runScheduled(), so a recording of an hour takes only moments.
class LongRecordingRecordingTest : public LongRecordingFixture {
protected:
    void SetUp() override
    {
        LongRecordingFixture::SetUp();
        // The reply for uploads unless a test sets another: code 0 counts as success, and the id
        // inside data is what the success signal later carries.
        server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::json(R"({"code":0,"data":{"id":"srv-9"}})"));
    }

    // One second of a 440 Hz tone in buffers of 1000 frames, delivered on a thread of its own as
    // the capture thread delivers it.
    void speak()
    {
        std::thread capture([this] {
            for (int buffer = 0; buffer < 16; ++buffer) {
                std::vector<float> samples(1000);
                // The frame index runs on across buffers, so the sine has no jump where two of
                // them meet: buffer 2 begins at frame 2000, which is 0.125 s into the tone.
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = 0.5f * std::sin(float(2 * M_PI * 440 * (buffer * 1000 + int(i)) / 16000));
                FakeAudioCapture::push(*m_capture, samples);
            }
        });
        // After the join every buffer has been pushed, but the overlay may not have been told yet.
        // A test that counts level calls has to wait for them.
        capture.join();
    }
};

} // namespace

TEST_F(LongRecordingRecordingTest, StopWithoutARecordingDoesNothing)
{
    manager().stopLongRecording();
    EXPECT_FALSE(printed(u"停止长录制"_s));
    EXPECT_FALSE(QFile::exists(journalPath()));
    EXPECT_FALSE(manager().currentSession());
}

TEST_F(LongRecordingRecordingTest, ARecordingIsTimedSavedUploadedAndDeleted)
{
    // Both counters are connected before the start, so that the signals made by the start itself
    // are counted.
    const std::shared_ptr<int> recordingChanges = emissions(&LongRecordingManager::isRecordingChanged);
    const std::shared_ptr<int> pausedChanges = emissions(&LongRecordingManager::isPausedChanged);
    manager().startLongRecording();
    // A copy, because the manager drops its current session after the upload while the id and path
    // are still needed for the checks.
    const LongRecordingSession started = *manager().currentSession();
    EXPECT_EQ(started.audioFilePath, recordings(u"1700000000.0.m4a"_s));
    EXPECT_EQ(started.status, Status::Recording);
    EXPECT_TRUE(manager().isRecording());
    // Listed while it records, so that a crash leaves it in the journal.
    EXPECT_EQ(manager().recordingSessions(), QList<LongRecordingSession>{started});
    EXPECT_TRUE(journal().contains("\"recording\""));
    EXPECT_TRUE(printed(u"长录制已开始，会话ID: "_s + started.id));
    // The recorder still has this file open, so the delete is refused and both the entry and the
    // file stay.
    manager().deleteSession(started.id);
    EXPECT_TRUE(printed(u"ERROR: 会话正在录制，无法删除: "_s + started.id));
    EXPECT_TRUE(QFile::exists(started.audioFilePath));

    speak();
    // One level call comes for each of the 16 buffers. Waiting for all of them also fixes where
    // the later calls begin, which the mid(16) below relies on.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_overlay.calls.count(u"levels 100"_s) == 16; }));
    // The length comes from the clock, not from the one second of audio: 3,725,900 ms are 3725.9
    // s. As text that is 62 minutes and 5 seconds, with the fraction cut off and the minutes not
    // carried into hours.
    m_now += std::chrono::milliseconds(3725900);
    EXPECT_EQ(runScheduled(), std::vector<std::chrono::milliseconds>{100ms});
    EXPECT_EQ(manager().recordingDuration(), 3725.9);
    EXPECT_EQ(manager().formattedDuration(), u"62:05"_s);
    EXPECT_EQ(m_scheduled.size(), 1u); // the timer goes on

    manager().stopLongRecording();
    EXPECT_TRUE(runScheduled().empty()); // the timer is cancelled
    EXPECT_FALSE(manager().isRecording());
    EXPECT_EQ(*recordingChanges, 2);
    EXPECT_EQ(*pausedChanges, 2); // false at start, false again at stop
    EXPECT_EQ(m_overlay.calls.mid(16), QStringList({u"duration 3725.9"_s, u"status recording 3725.9"_s, u"processing"_s}));
    EXPECT_TRUE(m_overlay.allOnMainThread);
    const std::optional<LongRecordingSession> saved = listed(started.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->duration, 3725.9);
    // The upload begins within the stop, yet the session stays in the list and in the journal
    // until the server has answered.
    EXPECT_EQ(saved->status, Status::Uploading);
    EXPECT_TRUE(journal().contains(started.id.toUtf8()));

    ASSERT_FALSE(settled(started.id));
    EXPECT_FALSE(QFile::exists(started.audioFilePath));
    EXPECT_FALSE(manager().currentSession());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_successes == QStringList{u"srv-9"_s}; }));
    // The file is the last part of the form. An MP4 file opens with a four-byte box size, so its
    // type is read from bytes 4 to 7.
    const QByteArray uploaded = server().requests(u"qasr/recognize_long"_s).value(0).parts().last().value;
    EXPECT_EQ(uploaded.mid(4, 4), "ftyp"); // an .m4a file
    EXPECT_EQ(journal(), "[]");
}

// Three different causes lead to the same message, and a failed start leaves nothing behind: no
// session, no timer, no journal and no overlay call.
TEST_F(LongRecordingRecordingTest, ARecordingThatCannotStartEndsAtOnceWithTheRecordersMessage)
{
    const QString otherFile = recordings(u"other.m4a"_s);
    const struct {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"no microphone", [this] { m_devices->sources.clear(); }},
        {"capture failed", [this] { m_capture->startError = Error{.domain = u"AudioCapture"_s, .code = 5, .description = u"No such entity"_s}; }},
        {"the recorder busy", [&] { ASSERT_TRUE(m_recorder->startRecording(otherFile)); }},
    };
    // Kept because the first case empties the list of sources. It is put back after each round, so
    // that the later cases fail for their own reason.
    const auto microphone = m_devices->sources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const std::shared_ptr<int> recordingChanges = emissions(&LongRecordingManager::isRecordingChanged);
        EXPECT_EQ(manager().startLongRecording(), u"现在没法用麦克风，你检查一下再试试"_s);
        EXPECT_FALSE(manager().isRecording());
        EXPECT_EQ(*recordingChanges, 0);
        EXPECT_FALSE(manager().currentSession());
        EXPECT_TRUE(manager().recordingSessions().isEmpty());
        EXPECT_TRUE(m_scheduled.empty()) << "no timer runs";
        EXPECT_FALSE(QFile::exists(journalPath()));
        EXPECT_FALSE(m_recorder->lastFailureReason());
        EXPECT_TRUE(printed(u"ERROR: 长录制未能开始: 现在没法用麦克风，你检查一下再试试"_s));
        manager().stopLongRecording();
        EXPECT_FALSE(printed(u"停止长录制"_s));
        EXPECT_TRUE(m_overlay.calls.isEmpty());

        // Each round needs a new manager and an empty print log, or the checks for printed lines
        // could match those of the round before.
        m_manager.reset();
        m_printed.clear();
        m_devices->sources = microphone;
        m_capture->startError.reset();
        // Only the busy case gets here with a recording running. The refused start must not have
        // stopped or redirected it, and it is ended here so that nothing runs on after the test.
        if (m_recorder->isRecording()) { // the other recording went on into its own file
            EXPECT_EQ(m_recorder->currentRecordingPath(), otherFile);
            m_recorder->stopRecording();
        }
    }
}

// Without the codec libraries no format can be written: the user is told why, not that they
// were not heard.
TEST_F(LongRecordingRecordingTest, ARecordingWithoutTheCodecLibrariesSaysWhatTheLoaderSaid)
{
    const QString reason = u"无法载入 FFmpeg: libavcodec.so.59: cannot open shared object file: No such file or directory"_s;
    // Every attempt to open a file fails, whatever the format, so no fallback can help. The
    // description set here reaches the user unchanged in place of the microphone message.
    m_openFile = [&](const QString&, const QVariantMap&, Error* error) -> std::unique_ptr<AudioFileWriter> {
        *error = {.domain = u"FFmpeg"_s, .code = -38, .description = reason};
        return nullptr;
    };
    EXPECT_EQ(manager().startLongRecording(), reason);
    EXPECT_FALSE(manager().isRecording());
    EXPECT_TRUE(printed(u"ERROR: 长录制未能开始: "_s + reason));
    EXPECT_FALSE(m_recorder->lastFileFailure()) << "read and cleared";
}

TEST_F(LongRecordingRecordingTest, TheWaveFileOfTheLastFallbackIsTheOneUploaded)
{
    int refusals = 0;
    m_openFile = [&](const QString& path, const QVariantMap& settings, Error* error) -> std::unique_ptr<AudioFileWriter> {
        // The first two attempts are refused and the third goes to the real writer. The counter is
        // captured by reference, so it has to outlive the recording.
        if (refusals < 2) { // AAC, then ALAC
            ++refusals;
            *error = {.domain = u"Test"_s, .code = -1, .description = u"refused"_s};
            return nullptr;
        }
        return AudioFileWriter::open(path, settings, error);
    };
    manager().startLongRecording();
    const QString id = manager().currentSession()->id;
    const QString path = manager().currentSession()->audioFilePath;
    // The session takes the path of the file that was really opened: the same time in its name,
    // but the extension of the fallback.
    EXPECT_EQ(path, recordings(u"1700000000.0.wav"_s));
    speak();
    manager().stopLongRecording();
    EXPECT_EQ(listed(id)->audioFilePath, path);
    ASSERT_FALSE(settled(id));
    const QList<FakeApiServer::Part> parts = server().requests(u"qasr/recognize_long"_s).value(0).parts();
    ASSERT_FALSE(parts.isEmpty());
    // The form still says m4a, in the format field and in the file name. Only the content, which
    // opens with RIFF, shows that the WAV file was sent.
    EXPECT_EQ(parts.first().value, "m4a");
    EXPECT_EQ(parts.last().fileName, QByteArray("audio.m4a"));
    EXPECT_TRUE(parts.last().value.startsWith("RIFF"));
    EXPECT_FALSE(QFile::exists(path));
}
