/*
 * Runs one long recording through the default audio backend: a tone written to a PipeSource is
 * captured, uploaded to the fake server as an MP4 file and then gone from disk and journal. The
 * fixture's input manager and recorder are replaced before the recording starts, and the source
 * has to exist before the device list is searched for its name.
 */
#include "audio/pulse/PipeSource.h"
#include "history/LongRecordingFixture.h"

#include <QtEndian>

#include <cmath>

namespace {

// A second of a 440 Hz tone as 16 kHz 16-bit mono PCM.
QByteArray tone()
{
    QByteArray pcm(16000 * 2, Qt::Uninitialized);
    for (int i = 0; i < 16000; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 440 * i / 16000)), pcm.data() + 2 * i);
    return pcm;
}

class LongRecordingPulseTest : public LongRecordingFixture {};

} // namespace

TEST_F(LongRecordingPulseTest, ARecordingFromTheSoundServerReachesTheServerAndLeavesNoFile)
{
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::json(R"({"code":0,"data":{"id":"srv-p"}})"));
    PipeSource source;
    // The recorder is given a plain pointer to the input manager, so it goes before the manager is
    // replaced and is built again after the device is chosen.
    m_recorder.reset();
    m_inputManager = std::make_unique<AudioInputManager>(AudioDeviceBackend::createDefault());
    std::optional<AudioInputDevice> device;
    for (const AudioInputDevice& listed : m_inputManager->availableDevices()) {
        if (listed.id == source.name())
            device = listed;
    }
    ASSERT_TRUE(device);
    m_inputManager->selectDevice(*device);
    m_recorder = std::make_unique<AudioRecorder>(AudioRecorder::Dependencies{
        .inputManager = m_inputManager.get(),
        .makeCapture = [] { return AudioCapture::createDefault(); },
        .checkMicrophonePermission = [] { return true; },
    });

    manager().startLongRecording();
    const QString id = manager().currentSession()->id;
    const QString path = manager().currentSession()->audioFilePath;
    source.write(tone()); // after the start: the FIFO is not paced
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_recorder->recordedDuration() >= 0.9; }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_overlay.calls.count(u"levels 100"_s) > 10; }));
    manager().stopLongRecording();

    ASSERT_FALSE(settled(id));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_successes == QStringList{u"srv-p"_s}; }));
    const QByteArray uploaded = server().requests(u"qasr/recognize_long"_s).value(0).parts().last().value;
    EXPECT_GT(uploaded.size(), 1000);
    // An MP4 file opens with a four-byte box size and then the type ftyp, at bytes 4 to 7.
    EXPECT_EQ(uploaded.mid(4, 4), "ftyp");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(journal(), "[]");
}
