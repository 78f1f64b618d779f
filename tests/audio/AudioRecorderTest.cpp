/*
 * Drives AudioRecorder from start to stop with no sound hardware and no encoder, handing it a fake
 * device backend, a fake capture and a stub writer. Tests push sample buffers through the fake
 * capture, then look at the recorder's peak, duration, failure reason and log, and at the file the
 * stub writer leaves when closed. The fakes keep their state in shared objects, so a test can
 * change sources, start errors or write failures while the recorder is alive. The writer's size
 * and close failure are instead fixed when a recording opens its file, so they must be set before
 * startRecording.
 */
#include "audio/AudioRecorder.h"
#include "base/Dispatch.h"
#include "services/AudioInputManager.h"
#include "services/ToastPresenter.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using Reason = AudioRecorder::RecordingFailureReason;

namespace {

// How a close fails: the file kept (it holds audio) or removed (it holds none).
enum class CloseFailure { None, FileKept, FileRemoved };

// Writes nothing while recording and a file of a chosen size when closed.
class SizedFileWriter final : public AudioFileWriter {
public:
    // Size and close failure are copied here, while the count of failing writes stays shared, so a
    // test can still make writes fail in the middle of a recording.
    SizedFileWriter(QString path, qint64 size, std::shared_ptr<int> failingWrites, CloseFailure closeFailure)
        : m_path(std::move(path)), m_size(size), m_failingWrites(std::move(failingWrites)), m_closeFailure(closeFailure)
    {
        // The temporary QFile leaves an empty file behind as soon as the writer is opened. Tests
        // that expect no file after a refused or failed start rely on this.
        QFile(m_path).open(QIODevice::WriteOnly);
    }
    std::optional<Error> write(const AudioBuffer&) override
    {
        // A countdown: set to 2, it fails the next two writes and lets the third through. It is a
        // plain int, so set it only while no buffer is being pushed.
        if (*m_failingWrites > 0) {
            --*m_failingWrites;
            return Error{.domain = QStringLiteral("Test"), .code = -5, .description = QStringLiteral("disk full")};
        }
        return std::nullopt;
    }
    std::optional<Error> close() override
    {
        QFile file(m_path);
        // WriteOnly truncates, so the file ends up with exactly m_size bytes. Until close runs it
        // is empty, which lets a test tell a closed recording from an abandoned one by size.
        file.open(QIODevice::WriteOnly);
        // QFile may still buffer these bytes, but its destructor flushes them as close returns, so
        // the caller sees the full size.
        file.write(QByteArray(m_size, 'x'));
        // QFile::remove closes the file before deleting it.
        if (m_closeFailure == CloseFailure::FileRemoved)
            file.remove();
        if (m_closeFailure == CloseFailure::None)
            return std::nullopt;
        return Error{.domain = QStringLiteral("Test"), .code = -27, .description = QStringLiteral("File too large")};
    }
    QString fileFormatDescription() const override { return QStringLiteral("sized"); }

private:
    QString m_path;
    qint64 m_size;
    std::shared_ptr<int> m_failingWrites;
    CloseFailure m_closeFailure;
};

struct RecordedToast {
    QString message;
    double duration = 0;
    bool onMainThread = false;
};

class ToastRecorder final : public ToastPresenter {
public:
    void showToast(const QString& message, double durationSeconds) override
    {
        // The thread is noted at the time of the call, since it can't be told afterwards. The
        // vector has no lock and relies on toasts arriving on the main thread, where the tests
        // read it.
        toasts.push_back({message, durationSeconds, Dispatch::isMainThread()});
    }
    std::vector<RecordedToast> toasts;
};

// Builds a new recorder with its own fakes and settings for each test; a test adjusts the members
// below before or during a recording to choose what goes wrong.
class AudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Swapped before the manager and the recorder are built, so that the settings they use
        // live in the temporary folder. The store returned here is put back in TearDown.
        m_previousStore = SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(
            SettingsStore::Options{.filePath = m_folder.filePath(QStringLiteral("settings.json"))}));
        m_devices = std::make_shared<FakeAudioDeviceBackend::State>();
        // The 16000 Hz rate matters: feed and the expected durations count 1000 frames as 62.5 ms.
        m_devices->sources = {FakeAudioDeviceBackend::source(QStringLiteral("mic"), QStringLiteral("Mic"), AudioTransport::BuiltIn, 16000)};
        m_devices->defaultSource = QStringLiteral("mic");
        m_manager = std::make_unique<AudioInputManager>(std::make_unique<FakeAudioDeviceBackend>(m_devices));
        m_capture = std::make_shared<FakeAudioCapture::State>();
        m_recorder = std::make_unique<AudioRecorder>(AudioRecorder::Dependencies{
            .inputManager = m_manager.get(),
            .makeCapture = [this] { return std::make_unique<FakeAudioCapture>(m_capture); },
            .openFile = [this](const QString& path, const QVariantMap&, Error*) -> std::unique_ptr<AudioFileWriter> {
                // Reads the members at the time of the call, so changing m_fileSize or
                // m_closeFailure affects the next recording, not one already open.
                return std::make_unique<SizedFileWriter>(path, m_fileSize, m_failingWrites, m_closeFailure);
            },
            .checkMicrophonePermission = [] { return true; },
        });
        m_recorder->setToastPresenter(&m_toasts);
    }
    void TearDown() override
    {
        // The recorder goes first because it holds a plain pointer to the manager; the settings
        // come back only when neither is left to use them.
        m_recorder.reset();
        m_manager.reset();
        SettingsManager::replaceDefaultsForTesting(m_previousStore);
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }
    // Feeds buffers of 1000 frames at 16 kHz (62.5 ms each) with the given peak.
    void feed(double seconds, float peak)
    {
        // Sixteen buffers make a second, and other lengths round to whole buffers: 0.4375 s gives
        // 7, while 0.1 s gives 1.6, rounded to 2, so 0.125 s is really fed.
        const int buffers = int(std::lround(seconds * 16));
        for (int i = 0; i < buffers; ++i) {
            std::vector<float> samples(1000, 0.0f);
            // One sample is enough to set the peak; the rest of the buffer stays silent.
            samples[0] = peak;
            FakeAudioCapture::push(*m_capture, samples);
        }
    }

    QTemporaryDir m_folder;
    std::shared_ptr<SettingsStore> m_previousStore;
    std::shared_ptr<FakeAudioDeviceBackend::State> m_devices;
    std::unique_ptr<AudioInputManager> m_manager;
    std::shared_ptr<FakeAudioCapture::State> m_capture;
    // Well above the 1000 bytes at which a stop accepts the file, so recordings succeed unless a
    // test lowers it.
    qint64 m_fileSize = 5000;
    std::shared_ptr<int> m_failingWrites = std::make_shared<int>(0);
    CloseFailure m_closeFailure = CloseFailure::None;
    ToastRecorder m_toasts;
    // Declared after everything it refers to, so it would be destroyed before them even without
    // TearDown.
    std::unique_ptr<AudioRecorder> m_recorder;
};

TEST_F(AudioRecorderTest, StopJudgesTheFileThenDurationThenPeak)
{
    struct Case {
        qint64 fileSize;
        double seconds;
        float peak;
        bool expected;
        std::optional<Reason> reason;
    };
    // From 1000 bytes up the file is accepted whatever was heard, even 0.125 s of silence. At 999
    // bytes the stop fails, and duration and peak only choose the reason: below 0.5 s is too
    // short, a peak below 0.015 is too quiet, and anything else is Generic.
    const Case cases[] = {
        {1000, 0.1, 0.0f, true, std::nullopt},
        {999, 2.0, 0.2f, false, Reason::Generic},
        {999, 0.4375, 0.2f, false, Reason::SpeechTooShort},
        {999, 0.5, 0.2f, false, Reason::Generic}, // exactly 0.5 s is long enough
        {999, 1.0, 0.0149f, false, Reason::VoiceTooSmall},
        {999, 1.0, 0.015f, false, Reason::Generic}, // exactly 0.015 is loud enough
        {0, 1.0, 0.0f, false, Reason::VoiceTooSmall},
    };
    for (const Case& c : cases) {
        m_fileSize = c.fileSize;
        ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("take.m4a"))));
        // The same recorder serves all cases, so a start must clear the reason left by the case
        // before.
        EXPECT_FALSE(m_recorder->lastFailureReason());
        feed(c.seconds, c.peak);
        EXPECT_EQ(m_recorder->stopRecording(), c.expected) << c.fileSize << " bytes, " << c.seconds << " s";
        EXPECT_EQ(m_recorder->lastFailureReason(), c.reason) << c.fileSize << " bytes, " << c.seconds << " s";
        EXPECT_FALSE(m_recorder->hasAudioEngine());
    }
}

// A file the writer could not finish but kept (it plays but for its end) is the recording; one it
// removed is none.
TEST_F(AudioRecorderTest, AFileThatCouldNotBeFinishedCountsWhenTheWriterKeptIt)
{
    // The kept file has 5000 bytes and passes the size check. With the file removed, 2 s at a peak
    // of 0.2 is neither short nor quiet, so the reason is Generic.
    const std::pair<CloseFailure, bool> cases[] = {{CloseFailure::FileKept, true}, {CloseFailure::FileRemoved, false}};
    for (const auto& [failure, recorded] : cases) {
        SCOPED_TRACE(recorded ? "kept" : "removed");
        m_closeFailure = failure;
        const QString file = path(QStringLiteral("take.m4a"));
        ASSERT_TRUE(m_recorder->startRecording(file));
        feed(2.0, 0.2f);
        EXPECT_EQ(m_recorder->stopRecording(), recorded);
        EXPECT_EQ(QFileInfo::exists(file), recorded);
        EXPECT_EQ(m_recorder->lastFailureReason(), recorded ? std::nullopt : std::optional(Reason::Generic));
        QFile::remove(file);
    }
}

TEST_F(AudioRecorderTest, StopWithoutRecordingAndRepeatedStops)
{
    EXPECT_FALSE(m_recorder->stopRecording());
    // With nothing ever recorded, the duration is zero and falls under the 0.5 s limit.
    EXPECT_EQ(m_recorder->lastFailureReason(), Reason::SpeechTooShort);

    m_fileSize = 10;
    ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("take.m4a"))));
    feed(2.0, 0.2f);
    EXPECT_FALSE(m_recorder->stopRecording());
    // Cleared so that the Generic below must come from the second stop itself. Had the first stop
    // reset duration and peak, the second would report SpeechTooShort, as above.
    m_recorder->clearLastFailureReason();
    // A second stop classifies from the previous recording's duration and peak.
    EXPECT_FALSE(m_recorder->stopRecording());
    EXPECT_EQ(m_recorder->lastFailureReason(), Reason::Generic);
}

TEST_F(AudioRecorderTest, ADuplicateStartIsToldApartAndChangesNothing)
{
    const AudioRecorder::StartResult first = m_recorder->startRecording(path(QStringLiteral("one.m4a")));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first.wasAlreadyRecording);
    feed(1.0, 0.3f);
    // A duplicate start still converts to true, so only wasAlreadyRecording tells a caller that
    // its path was not taken.
    const AudioRecorder::StartResult second = m_recorder->startRecording(path(QStringLiteral("two.m4a")));
    EXPECT_TRUE(second);
    EXPECT_TRUE(second.wasAlreadyRecording);
    EXPECT_EQ(m_recorder->currentRecordingPath(), path(QStringLiteral("one.m4a")));
    EXPECT_FLOAT_EQ(m_recorder->maxObservedPeak(), 0.3f);
    EXPECT_DOUBLE_EQ(m_recorder->recordedDuration(), 1.0);
    // The stub writer creates its file on opening, so a missing file shows that no second writer
    // was opened.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("two.m4a"))));
    EXPECT_EQ(m_capture->created, 1);
    EXPECT_TRUE(m_recorder->stopRecording());
}

TEST_F(AudioRecorderTest, FailedStartsLeaveNothingBehindAndSayWhy)
{
    {
        // The lock covers the edit alone and is released before the recorder looks at the devices.
        std::lock_guard lock(m_devices->mutex);
        m_devices->sources.clear();
    }
    EXPECT_FALSE(m_recorder->startRecording(path(QStringLiteral("none.m4a"))));
    EXPECT_EQ(m_recorder->lastFailureReason(), Reason::MicrophoneUnavailable);
    // With no source the start gives up before it makes a capture.
    EXPECT_EQ(m_capture->created, 0);
    {
        std::lock_guard lock(m_devices->mutex);
        m_devices->sources = {FakeAudioDeviceBackend::source(QStringLiteral("mic"), QStringLiteral("Mic"), AudioTransport::BuiltIn)};
    }

    // Now the source exists but the capture won't start. The reason is the same, yet this failure
    // comes later, so the recorder also has a capture and a path to let go of.
    m_capture->startError = Error{.domain = QStringLiteral("AudioCapture"), .code = 5, .description = QStringLiteral("No such entity")};
    EXPECT_FALSE(m_recorder->startRecording(path(QStringLiteral("broken.m4a"))));
    EXPECT_EQ(m_recorder->lastFailureReason(), Reason::MicrophoneUnavailable);
    EXPECT_FALSE(m_recorder->hasAudioEngine());
    EXPECT_TRUE(m_recorder->currentRecordingPath().isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("broken.m4a"))));

    // No file in any format.
    m_capture->startError.reset();
    // A separate recorder, because the fixture's openFile always succeeds. This one refuses every
    // call, whatever settings it is offered.
    AudioRecorder refusing({
        .inputManager = m_manager.get(),
        .makeCapture = [this] { return std::make_unique<FakeAudioCapture>(m_capture); },
        .openFile = [](const QString&, const QVariantMap&, Error* error) -> std::unique_ptr<AudioFileWriter> {
            *error = {.domain = QStringLiteral("Test"), .code = -1, .description = QStringLiteral("refused")};
            return nullptr;
        },
    });
    EXPECT_FALSE(refusing.startRecording(path(QStringLiteral("nofile.m4a"))));
    // The microphone is present here, so a file that can't be opened is not blamed on it.
    EXPECT_EQ(refusing.lastFailureReason(), Reason::Generic);
    EXPECT_FALSE(refusing.hasAudioEngine());
}

TEST_F(AudioRecorderTest, ARecordingWhoseSourceWentAwayIsKeptByTheNextStart)
{
    ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("first.m4a"))));
    feed(1.0, 0.3f);
    m_capture->running = false; // the source went away; nobody stopped the recording
    // The second start fails too, which shows that the first recording is kept even when nothing
    // replaces it.
    m_capture->startError = Error{.domain = QStringLiteral("AudioCapture"), .code = 1, .description = QStringLiteral("gone")};
    EXPECT_FALSE(m_recorder->startRecording(path(QStringLiteral("second.m4a"))));
    // The stub writer puts its bytes down only in close, so a size of 5000 rather than 0 proves
    // that the next start finished the old file.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("first.m4a"))).size(), m_fileSize);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("second.m4a"))));
}

TEST_F(AudioRecorderTest, RecordsTheSelectedSourceAndToastsASwitch)
{
    {
        std::lock_guard lock(m_devices->mutex);
        m_devices->sources.append(FakeAudioDeviceBackend::source(QStringLiteral("usb"), QStringLiteral("USB Mic")));
    }
    // The selection below needs the refreshed list, in which the appended USB source comes second.
    m_manager->refreshDeviceListAndSyncSelection();
    m_manager->selectDevice(m_manager->availableDevices()[1]);
    ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("a.m4a"))));
    EXPECT_EQ(m_capture->openedSource, QStringLiteral("usb"));
    m_recorder->stopRecording();
    // Gives a toast still queued for the main thread time to arrive before its absence is checked.
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(m_toasts.toasts.empty());

    {
        std::lock_guard lock(m_devices->mutex);
        m_devices->sources.removeLast(); // the USB mic is unplugged
    }
    // The test asks for no refresh after unplugging, so the start has to cope with a selection
    // that is gone and fall back to the remaining source.
    ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("b.m4a"))));
    EXPECT_EQ(m_capture->openedSource, QStringLiteral("mic"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_toasts.toasts.empty(); }));
    // Waits on after the first toast, so that a second one for the same switch would be caught.
    TestEnvironment::spin(50ms);
    ASSERT_EQ(m_toasts.toasts.size(), 1u);
    EXPECT_EQ(m_toasts.toasts[0].message, QStringLiteral("USB Mic不可用，已切换到Mic"));
    EXPECT_EQ(m_toasts.toasts[0].duration, 3.0);
    EXPECT_TRUE(m_toasts.toasts[0].onMainThread);
    EXPECT_TRUE(m_recorder->stopRecording());
}

TEST_F(AudioRecorderTest, AStartLogsItsStepsInOrder)
{
    // Created before the start, so that its first line is captured.
    LogCapture log;
    ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("a.m4a"))));
    // The doubled backslashes match a literal backslash and n: the log writes line breaks inside a
    // message in escaped form.
    const char* steps[] = {
        "[AudioRecorder] 🎙️ 开始录音会话 - ",
        "[AudioRecorder] 启动前状态:\\n- 线程: main\\n- audioEngine存在: false\\n- isRecording: false\\n- 当前录音文件: 无\\n- 目标录音文件: a.m4a",
        "[AudioRecorder] 当前音频输入设备:\\n- 名称: Mic\\n- ID: mic\\n- 是否内置设备: 是\\n- 是否默认设备: 是\\n- 是否活跃: 是",
        "[AudioRecorder] 可用音频输入设备数量: 1",
        "[AudioRecorder] ✅ 音频引擎创建成功",
        "[AudioRecorder] 成功设置音频输入设备: Mic",
        "[AudioRecorder] 🔧 ========== 开始音频格式协商 ==========",
        "[AudioRecorder] ========== 音频格式协商完成 ==========",
        "[AudioRecorder] 🎛️ 比特率选择: 16000.0Hz -> 24000bps (压缩比 10.7x)",
        "[AudioRecorder] ✅ AAC格式创建成功",
        "[AudioRecorder] ✅ 音频文件创建成功",
        "\\n[AudioRecorder] 准备安装音频Tap:\\n- 总线: 0\\n- 缓冲区大小: 1024\\n- Tap 接收格式: 16000.0 Hz, 1 通道",
        "[AudioRecorder] InputNode 当前状态:",
        "[AudioRecorder] 🔧 开始调用 installTap...",
        "[AudioRecorder] ✅ installTap 调用成功完成",
        "[AudioRecorder] Tap安装后的状态:",
        "[AudioRecorder] 🚀 准备启动音频引擎...",
        "[AudioRecorder] 🎉 audioEngine.start() 调用完成，无异常抛出",
        "[AudioRecorder] 🔍 验证引擎运行状态: true",
        "\\n[AudioRecorder] ✅✅✅ 音频引擎启动成功 ✅✅✅\\n- 文件路径: a.m4a\\n- 录音格式: 16000.0 Hz, 1 通道",
    };
    const QString text = log.text();
    qsizetype at = 0;
    for (const char* step : steps) {
        // Each search begins where the last step was found, so a step logged too early gives -1
        // just like a missing one. Other lines may stand between the steps.
        const qsizetype found = text.indexOf(QString::fromUtf8(step), at);
        ASSERT_GE(found, 0) << "missing, or out of order: " << step;
        at = found;
    }
    EXPECT_TRUE(m_recorder->stopRecording());
}

TEST_F(AudioRecorderTest, TheTapLogsProgressSilenceAndEarlyWriteFailures)
{
    ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("a.m4a"))));
    // Created after the start, so the counts below cover only what the pushed buffers log.
    LogCapture log;
    const std::vector<float> silence(1000, 0.0f);
    for (int buffer = 1; buffer <= 100; ++buffer) {
        // Set just before buffer 9 is pushed; the count reaches the open writer because it is
        // shared.
        if (buffer == 9)
            *m_failingWrites = 2; // buffers 9 and 10
        FakeAudioCapture::push(*m_capture, silence);
    }
    const QString text = log.text();
    EXPECT_EQ(text.count(QStringLiteral("[AudioRecorder] 🎤 收到第一个音频缓冲区:\\n- 延迟: ")), 1);
    EXPECT_EQ(text.count(QStringLiteral("[AudioRecorder] ❌ 音频数据写入失败:")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("- 缓冲区序号: 9\\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("- 缓冲区序号: 10\\n")));
    // Buffer 10 fails as well but no longer counts as the beginning of the recording.
    EXPECT_EQ(text.count(QStringLiteral("[AudioRecorder] ⚠️ 录音开始阶段就出现错误，可能是格式问题")), 1); // buffer 9 only
    // All 100 buffers are silent, yet the warning appears only at every fiftieth.
    EXPECT_EQ(text.count(QStringLiteral("[AudioRecorder] 检测到极低音量: 0.000000")), 2); // buffers 50 and 100
    // The frame total includes the two buffers that failed to write: 100 buffers of 1000 frames.
    EXPECT_TRUE(text.contains(QStringLiteral("[AudioRecorder] 录音进度:\\n- 缓冲区数: 100\\n- 总帧数: 100000\\n- 录音时长: 6秒")));
    // 98 written buffers make 98000 frames, or 6.125 s, which the progress line shows as 6.
    EXPECT_DOUBLE_EQ(m_recorder->recordedDuration(), 98 * 1000.0 / 16000); // the two failed buffers do not count
    EXPECT_TRUE(m_recorder->stopRecording());
}

TEST_F(AudioRecorderTest, AFailedWriteCountsNothingAndTheLevelsFlow)
{
    std::vector<int> levelCounts;
    m_recorder->setOnAudioSamplesReceived([&](const QVector<double>& levels) { levelCounts.push_back(int(levels.size())); });
    ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("a.m4a"))));
    *m_failingWrites = 1;
    std::vector<float> loud(1000, 0.9f);
    FakeAudioCapture::push(*m_capture, loud); // fails to write
    std::vector<float> quiet(500, 0.1f);
    FakeAudioCapture::push(*m_capture, quiet);
    // The louder buffer was never written, so its 0.9 must not become the peak.
    EXPECT_FLOAT_EQ(m_recorder->maxObservedPeak(), 0.1f);
    EXPECT_DOUBLE_EQ(m_recorder->recordedDuration(), 500.0 / 16000);
    // Two pushes lead to a single call, carrying 100 levels.
    EXPECT_EQ(levelCounts, std::vector<int>{100});
    // The consumer refers to a local vector, and the recorder outlives this test body.
    m_recorder->setOnAudioSamplesReceived(nullptr);
    EXPECT_TRUE(m_recorder->stopRecording());
}

// The consumer runs without the recorder's lock: it may replace itself, or wait for the main
// thread while that thread replaces it.
TEST_F(AudioRecorderTest, TheLevelConsumerMayCallBackAndWaitForTheMainThread)
{
    ASSERT_TRUE(m_recorder->startRecording(path(QStringLiteral("a.m4a"))));
    const std::vector<float> samples(1000, 0.5f);
    int selfReplacing = 0;
    m_recorder->setOnAudioSamplesReceived([&](const QVector<double>&) {
        ++selfReplacing;
        // Replaces the consumer while it is running. The second push then finds none, so the count
        // stays at 1.
        m_recorder->setOnAudioSamplesReceived(nullptr);
    });
    FakeAudioCapture::push(*m_capture, samples);
    FakeAudioCapture::push(*m_capture, samples);
    EXPECT_EQ(selfReplacing, 1);

    // Atomic because the capture thread sets them while the main thread polls.
    std::atomic<bool> waiting = false, returned = false;
    m_recorder->setOnAudioSamplesReceived([&](const QVector<double>&) {
        waiting = true;
        // Blocks until the main thread's event loop runs the empty call. Made from the main thread
        // itself it would deadlock, hence the separate thread for the push.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::BlockingQueuedConnection);
        returned = true;
    });
    std::thread capture([&] { FakeAudioCapture::push(*m_capture, samples); });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return waiting.load(); }));
    // The consumer may still be waiting for this thread. If the recorder held its lock during the
    // call, this line would wait for the lock while the consumer waited for the event loop, and
    // neither would move.
    m_recorder->setOnAudioSamplesReceived(nullptr);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return returned.load(); }));
    // Joined only once the consumer has returned: join runs no events, so a consumer still waiting
    // for the main thread would hang the test.
    capture.join();
    EXPECT_TRUE(m_recorder->stopRecording());
}

} // namespace
