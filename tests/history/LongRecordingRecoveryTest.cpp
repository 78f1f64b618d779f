// A recording the application never stopped (a crash, SIGKILL, the power): found again at launch,
// measured, saved and uploaded.

#include "history/LongRecordingFixture.h"
#include "base/SerialQueue.h"
#include "support/AudioFixtures.h"
#include "util/DecimalText.h"

#include <QtEndian>

#include <cmath>
#include <future>

namespace {

constexpr int kRate = 16000;

// A 16 kHz 16-bit mono AIFF of that many seconds whose header claims some 134,000 seconds.
QByteArray boastingAiff(int seconds)
{
    const auto be = [](auto value) {
        QByteArray bytes(sizeof value, Qt::Uninitialized);
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    QByteArray sound;
    for (int i = 0; i < seconds * kRate; ++i)
        sound += be(qint16(8000 * std::sin(2 * M_PI * 440 * i / kRate)));
    const QByteArray rate("\x40\x0c\xfa\x00\x00\x00\x00\x00\x00\x00", 10); // 16000 as an 80-bit float
    const QByteArray common = "COMM" + be(quint32(18)) + be(quint16(1)) + be(quint32(0x7ffffff0)) + be(quint16(16)) + rate;
    const QByteArray data = "SSND" + be(quint32(8 + sound.size())) + be(quint32(0)) + be(quint32(0)) + sound;
    return "FORM" + be(quint32(4 + common.size() + data.size())) + "AIFF" + common + data;
}

// The sizes of a RIFF file's header and data chunk set to what a writer that never finished
// leaves there.
QByteArray withSizes(QByteArray wav, quint32 size)
{
    const qsizetype data = wav.indexOf("data", 12);
    EXPECT_GT(data, 0);
    qToLittleEndian(size, wav.data() + 4);
    qToLittleEndian(size, wav.data() + data + 4);
    return wav;
}

class LongRecordingRecoveryTest : public LongRecordingFixture {
protected:
    // What the recorder writes in that format for so many seconds of a tone: the finished file,
    // or what is on disk when the process dies before it closes the file.
    QByteArray recorded(AudioFormatID format, double seconds, bool finished)
    {
        const QString scratch = documents(u"scratch-%1.%2"_s.arg(++m_scratch).arg(format == AudioFormatID::LinearPCM ? u"wav"_s : u"m4a"_s));
        const QVariantMap settings{{QString::fromLatin1(AudioSettingsKey::FormatID), uint(format)},
                                   {QString::fromLatin1(AudioSettingsKey::SampleRate), double(kRate)},
                                   {QString::fromLatin1(AudioSettingsKey::NumberOfChannels), 1u}};
        Error error;
        auto writer = AudioFileWriter::open(scratch, settings, &error);
        EXPECT_TRUE(writer) << error.description.toStdString();
        if (!writer)
            return {};
        const std::vector<float> samples = AudioFixtures::tone(kRate, 1, qint64(seconds * kRate), 440);
        for (size_t start = 0; start < samples.size(); start += 1000) {
            const int frames = int(std::min<size_t>(1000, samples.size() - start));
            EXPECT_FALSE(writer->write({.samples = samples.data() + start, .frameCount = frames,
                                        .format = {.sampleRateHz = kRate, .channelCount = 1, .sampleFormat = SampleFormat::Float32}}));
        }
        if (finished)
            EXPECT_FALSE(writer->close());
        QFile onDisk(scratch);
        EXPECT_TRUE(onDisk.open(QIODevice::ReadOnly));
        return onDisk.readAll();
    }

    // A session listed at its start, as the journal holds it while recording, with that file.
    LongRecordingSession recording(const QByteArray& bytes, const QString& extension)
    {
        LongRecordingSession session = sessionAt(writeFile(recordings(u"17000000%1.0.%2"_s.arg(++m_scratch).arg(extension)), bytes),
                                                 Status::Recording);
        session.duration = 0;
        return session;
    }

    int m_scratch = 0;
};

} // namespace

TEST_F(LongRecordingRecoveryTest, EachIsSavedWithTheLengthItPlaysForAndUploadedOnce)
{
    const QByteArray cutWav = recorded(AudioFormatID::LinearPCM, 2.5, false);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString extension;
        bool plays;
        double shortest; // seconds
        double longest;
    };
    // A cut file loses what the writer still held: under 1024 frames of a .wav, the last
    // fragment (about a second) of an .m4a.
    const Case cases[] = {
        {"wav, finished", recorded(AudioFormatID::LinearPCM, 2.5, true), u"wav"_s, true, 2.5, 2.5},
        {"wav, header as the writer left it", cutWav, u"wav"_s, true, 2.43, 2.5},
        {"wav, sizes 0", withSizes(cutWav, 0), u"wav"_s, true, 2.43, 2.5},
        {"wav, sizes 0xFFFFFFFF", withSizes(cutWav, 0xFFFFFFFF), u"wav"_s, true, 2.43, 2.5},
        {"aiff claiming far more", boastingAiff(2), u"aiff"_s, true, 2, 2},
        {"aac m4a, cut off", recorded(AudioFormatID::MPEG4AAC, 3, false), u"m4a"_s, true, 1.5, 3.1},
        {"alac m4a, cut off", recorded(AudioFormatID::AppleLossless, 3, false), u"m4a"_s, true, 1.5, 3.1},
        {"no audio", "AUDIO", u"m4a"_s, false, 0, 0},
    };
    QList<LongRecordingSession> sessions;
    for (const Case& c : cases)
        sessions.append(recording(c.bytes, c.extension));
    const LongRecordingSession gone = sessionAt(recordings(u"1700000999.0.m4a"_s), Status::Recording);
    writeJournal(journalOf(QList(sessions) << gone));
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::json(R"({"code":500,"message":"busy"})"));

    manager().checkAndUploadPendingRecordings(); // as the launch does, right after the load
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        for (const LongRecordingSession& session : sessions) {
            const std::optional<LongRecordingSession> now = listed(session.id);
            if (!now || now->status == Status::Recording || now->status == Status::Uploading)
                return false;
        }
        return true;
    }));
    qsizetype playing = 0;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const LongRecordingSession now = *listed(sessions[i].id);
        EXPECT_GE(now.duration, c.shortest - 1e-9);
        EXPECT_LE(now.duration, c.longest + 1e-9);
        EXPECT_TRUE(QFile::exists(now.audioFilePath));
        if (c.plays) {
            ++playing;
            EXPECT_EQ(now.status, Status::UploadFailed) << "not sent";
            EXPECT_EQ(now.uploadAttempts, 1);
            EXPECT_TRUE(printed(u"上次录音未正常结束，已保存: %1, 时长: %2秒"_s.arg(now.id, DecimalText::shortest(now.duration))));
        } else {
            // Kept for the user, to play elsewhere or delete, and never sent.
            EXPECT_EQ(now.status, Status::Failed);
            EXPECT_EQ(now.uploadAttempts, 0);
            EXPECT_TRUE(now.lastError.value_or(QString()).startsWith(u"录音文件无法读取: "_s));
        }
    }
    EXPECT_FALSE(listed(gone.id));
    EXPECT_EQ(server().requests(u"qasr/recognize_long"_s).size(), playing);
    EXPECT_EQ(journal(), journalOf(manager().recordingSessions()));
}

// An hour's .m4a takes a while to decode: the launch goes on meanwhile, and a crash before the
// length is known finds the recording again.
TEST_F(LongRecordingRecoveryTest, TheLaunchDoesNotWaitForARecordingToDecode)
{
    SerialQueue worker(u"test.audio-length"_s);
    std::promise<void> release;
    worker.async([held = release.get_future().share()] { held.wait(); });
    m_lengthWorker = &worker;
    const QByteArray cut = recorded(AudioFormatID::MPEG4AAC, 3, false);
    // Measured in list order: the deleted one's length comes back before the kept one's upload.
    const LongRecordingSession deleted = recording(cut, u"m4a"_s);
    const LongRecordingSession kept = recording(cut, u"m4a"_s);
    const QByteArray original = journalOf({deleted, kept});
    writeJournal(original);
    server().setReply("POST", u"qasr/recognize_long"_s, FakeApiServer::json(R"({"code":0,"data":{"id":"srv-r"}})"));

    bool changedOffMain = false;
    QObject::connect(&manager(), &LongRecordingManager::recordingSessionsChanged, &m_context,
                     [&] { changedOffMain = changedOffMain || !Dispatch::isMainThread(); }, Qt::DirectConnection);
    bool served = false;
    Dispatch::mainAsync([&] { served = true; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return served; }));
    ASSERT_TRUE(listed(kept.id));
    EXPECT_EQ(listed(kept.id)->status, Status::Recording);
    EXPECT_EQ(journal(), original);
    EXPECT_TRUE(printed(u"上次录音未正常结束，正在读取时长: "_s + kept.id));

    manager().deleteSession(deleted.id);
    release.set_value();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !m_successes.isEmpty(); }));
    EXPECT_EQ(m_successes, QStringList{u"srv-r"_s});
    EXPECT_TRUE(manager().recordingSessions().isEmpty()) << "the deleted one came back";
    EXPECT_EQ(server().requests(u"qasr/recognize_long"_s).size(), 1);
    EXPECT_EQ(journal(), "[]");
    EXPECT_FALSE(changedOffMain);
}

TEST_F(LongRecordingRecoveryTest, AManagerGoneBeforeTheLengthComesBackLeavesTheRecordingListed)
{
    SerialQueue worker(u"test.audio-length"_s);
    std::promise<void> release;
    worker.async([held = release.get_future().share()] { held.wait(); });
    m_lengthWorker = &worker;
    const QByteArray original = journalOf({recording(recorded(AudioFormatID::MPEG4AAC, 2, false), u"m4a"_s)});
    writeJournal(original);
    manager();
    m_manager.reset();
    release.set_value();
    worker.sync([] {});
    bool served = false;
    Dispatch::mainAsync([&] { served = true; }); // after the length's answer
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return served; }));
    EXPECT_EQ(journal(), original) << "the next launch finds it again";
    EXPECT_TRUE(server().requests().isEmpty());
}
