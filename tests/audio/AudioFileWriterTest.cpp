#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioFileWriter.h"
#include "support/FileModes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

#include <sys/resource.h>

namespace {

QVariantMap settingsFor(AudioFormatID id, int rate, int channels)
{
    QVariantMap settings{
        {QString::fromLatin1(AudioSettingsKey::FormatID), uint(id)},
        {QString::fromLatin1(AudioSettingsKey::SampleRate), double(rate)},
        {QString::fromLatin1(AudioSettingsKey::NumberOfChannels), uint(channels)},
    };
    if (id == AudioFormatID::MPEG4AAC)
        settings.insert(QString::fromLatin1(AudioSettingsKey::EncoderBitRate), 128000);
    return settings;
}

// A 440 Hz tone on 16-bit steps, so that 16-bit formats can keep it exactly.
std::vector<float> tone(int frames, int channels, int rate)
{
    std::vector<float> samples(size_t(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const float value = std::round(float(0.5 * std::sin(2 * M_PI * 440 * i / rate)) * 32768.0f) / 32768.0f;
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] = c == 0 ? value : -value;
    }
    return samples;
}

TEST(AudioFileWriter, WrittenAudioDecodesBack)
{
    struct Case {
        AudioFormatID id;
        const char* extension;
        int rate;
        int channels;
        bool exact;
    };
    const Case cases[] = {
        {AudioFormatID::MPEG4AAC, "m4a", 16000, 1, false},
        {AudioFormatID::MPEG4AAC, "m4a", 48000, 2, false},
        {AudioFormatID::AppleLossless, "m4a", 16000, 1, true},
        {AudioFormatID::AppleLossless, "m4a", 44100, 2, true},
        {AudioFormatID::LinearPCM, "wav", 16000, 1, true},
        {AudioFormatID::LinearPCM, "wav", 48000, 2, true},
    };
    QTemporaryDir folder;
    const FileModes::ScopedUmask umask(022);
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("tone-%1-%2.%3").arg(uint(c.id)).arg(c.rate).arg(QLatin1String(c.extension)));
        const std::string label = path.toStdString();
        Error error;
        auto writer = AudioFileWriter::open(path, settingsFor(c.id, c.rate, c.channels), &error);
        ASSERT_TRUE(writer) << label << ": " << error.description.toStdString();
        const int frames = c.rate + 333; // not a whole number of encoder frames
        const std::vector<float> samples = tone(frames, c.channels, c.rate);
        const AudioFormat format{.sampleRateHz = c.rate, .channelCount = c.channels, .sampleFormat = SampleFormat::Float32};
        for (int offset = 0; offset < frames; offset += 1024) {
            const int count = std::min(1024, frames - offset);
            ASSERT_FALSE(writer->write({.samples = samples.data() + offset * c.channels, .frameCount = count, .format = format}));
        }
        ASSERT_FALSE(writer->close()) << label;
        EXPECT_EQ(FileModes::permissions(path), 0600) << label; // what the user said is theirs alone

        const DecodedAudio decoded = AudioDecoder::decodeFileAll(path, &error);
        ASSERT_TRUE(decoded.format.isValid()) << label << ": " << error.description.toStdString();
        EXPECT_EQ(decoded.format.sampleRateHz, c.rate) << label;
        EXPECT_EQ(decoded.format.channelCount, c.channels) << label;
        if (c.exact) {
            ASSERT_EQ(decoded.samples.size(), samples.size()) << label;
            EXPECT_EQ(decoded.samples, samples) << label;
            continue;
        }
        // AAC: the same length, and the same sound within a small error.
        ASSERT_EQ(decoded.frameCount(), size_t(frames)) << label;
        double error2 = 0, signal2 = 0;
        const size_t compared = std::min(decoded.samples.size(), samples.size());
        for (size_t i = 0; i < compared; ++i) {
            error2 += std::pow(double(decoded.samples[i]) - samples[i], 2);
            signal2 += std::pow(double(samples[i]), 2);
        }
        EXPECT_GT(10 * std::log10(signal2 / error2), 20.0) << label << " (SNR in dB)";
    }
}

// What a writer that never closes its file leaves (the process killed): a copy of the bytes on
// disk while it still writes, whole and cut inside its last fragment. It plays, with all that was
// written but the fragment still being gathered (a second) and what the encoder holds.
TEST(AudioFileWriter, AFileCutOffWhileWritingStillPlays)
{
    constexpr int rate = 16000;
    struct Case {
        AudioFormatID id;
        const char* extension;
        int frames;
        int lostAtMost;
    };
    const Case cases[] = {
        {AudioFormatID::MPEG4AAC, "m4a", 3 * rate + 5000, 2 * rate},
        // Many fragments, of which only the one still gathered (a second) is missing, with what the
        // encoder holds and the cut takes.
        {AudioFormatID::MPEG4AAC, "m4a", 21 * rate + 5000, rate + rate / 2},
        {AudioFormatID::AppleLossless, "m4a", 3 * rate + 5000, 2 * rate},
        {AudioFormatID::LinearPCM, "wav", 3 * rate + 5000, 2 * rate},
    };
    const AudioFormat format{.sampleRateHz = rate, .channelCount = 1, .sampleFormat = SampleFormat::Float32};
    QTemporaryDir folder;
    for (const Case& c : cases) {
        const int frames = c.frames;
        const std::vector<float> samples = tone(frames, 1, rate);
        const QString path = folder.filePath(QStringLiteral("long-%1-%2.%3").arg(uint(c.id)).arg(frames).arg(QLatin1String(c.extension)));
        SCOPED_TRACE(path.toStdString());
        Error error;
        auto writer = AudioFileWriter::open(path, settingsFor(c.id, rate, 1), &error);
        ASSERT_TRUE(writer) << error.description.toStdString();
        for (int offset = 0; offset < frames; offset += 1024)
            ASSERT_FALSE(writer->write({.samples = samples.data() + offset, .frameCount = std::min(1024, frames - offset), .format = format}));

        QFile onDisk(path);
        ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
        const QByteArray bytes = onDisk.readAll();
        const std::pair<const char*, QByteArray> cuts[] = {{"as it is", bytes}, {"inside a fragment", bytes.chopped(100)}};
        for (const auto& [name, cut] : cuts) {
            SCOPED_TRACE(name);
            const DecodedAudio decoded = AudioDecoder::decodeAll(cut, &error);
            ASSERT_TRUE(decoded.format.isValid()) << error.description.toStdString();
            EXPECT_GE(decoded.frameCount(), frames - c.lostAtMost);
            EXPECT_LE(decoded.frameCount(), frames);
        }
        ASSERT_FALSE(writer->close());
    }
}

// Lets no file of this process grow past its size while it lives: writes beyond fail (EFBIG), as
// on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_before); }

private:
    rlimit m_before{};
};

// A file that cannot be finished (the disk full as it closes) keeps what it holds, which plays as
// a file cut off does: an hour's recording is not lost to its last second. One with no audio on
// disk yet is removed.
TEST(AudioFileWriter, AFileThatCannotBeFinishedKeepsTheAudioOnDisk)
{
    struct Case {
        AudioFormatID id;
        const char* extension;
        int frames;
        bool kept;
    };
    constexpr int rate = 16000;
    const Case cases[] = {
        {AudioFormatID::MPEG4AAC, "m4a", 3 * rate + 5000, true},
        {AudioFormatID::AppleLossless, "m4a", 3 * rate + 5000, true},
        {AudioFormatID::LinearPCM, "wav", 3 * rate + 5000, true},
        {AudioFormatID::MPEG4AAC, "m4a", rate / 4, false}, // no fragment written yet
    };
    const AudioFormat format{.sampleRateHz = rate, .channelCount = 1, .sampleFormat = SampleFormat::Float32};
    QTemporaryDir folder;
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("full-%1-%2.%3").arg(uint(c.id)).arg(c.frames).arg(QLatin1String(c.extension)));
        SCOPED_TRACE(path.toStdString());
        const std::vector<float> samples = tone(c.frames, 1, rate);
        Error error;
        auto writer = AudioFileWriter::open(path, settingsFor(c.id, rate, 1), &error);
        ASSERT_TRUE(writer) << error.description.toStdString();
        for (int offset = 0; offset < c.frames; offset += 1024)
            ASSERT_FALSE(writer->write({.samples = samples.data() + offset, .frameCount = std::min(1024, c.frames - offset), .format = format}));
        {
            FileSizeLimit full(QFileInfo(path).size());
            EXPECT_TRUE(writer->close()) << "the failure is reported";
        }
        ASSERT_EQ(QFileInfo::exists(path), c.kept);
        if (!c.kept)
            continue;
        const DecodedAudio decoded = AudioDecoder::decodeFileAll(path, &error);
        ASSERT_TRUE(decoded.format.isValid()) << error.description.toStdString();
        EXPECT_GE(decoded.frameCount(), c.frames - 2 * rate);
        EXPECT_LE(decoded.frameCount(), c.frames);
    }
}

// The disk fills up while a fragment goes out: its torn part is cut away, so what stays ends with
// the last whole fragment. When the torn one is the first, which carries the index, nothing of
// the audio would play, and the file goes.
TEST(AudioFileWriter, AFragmentTornByAFullDiskIsCutAwayAndATornFirstOneLeavesNoFile)
{
    struct Case {
        AudioFormatID id;
        const char* extension;
        int wholeFrames; // written before the disk fills
        bool kept;
    };
    constexpr int rate = 16000;
    const Case cases[] = {
        {AudioFormatID::MPEG4AAC, "m4a", 0, false},
        {AudioFormatID::AppleLossless, "m4a", 0, false},
        {AudioFormatID::MPEG4AAC, "m4a", 3 * rate / 2, true},
        {AudioFormatID::AppleLossless, "m4a", 3 * rate / 2, true},
        {AudioFormatID::LinearPCM, "wav", 3 * rate / 2, true},
    };
    constexpr int frames = 4 * rate;
    const AudioFormat format{.sampleRateHz = rate, .channelCount = 1, .sampleFormat = SampleFormat::Float32};
    const std::vector<float> samples = tone(frames, 1, rate);
    QTemporaryDir folder;
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("torn-%1-%2.%3").arg(uint(c.id)).arg(c.wholeFrames).arg(QLatin1String(c.extension)));
        SCOPED_TRACE(path.toStdString());
        Error error;
        auto writer = AudioFileWriter::open(path, settingsFor(c.id, rate, 1), &error);
        ASSERT_TRUE(writer) << error.description.toStdString();
        const auto write = [&](int offset) {
            return writer->write({.samples = samples.data() + offset, .frameCount = std::min(1024, frames - offset), .format = format});
        };
        int offset = 0;
        for (; offset < c.wholeFrames; offset += 1024)
            ASSERT_FALSE(write(offset));
        const int wholeFrames = offset;
        const qint64 wholeBytes = QFileInfo(path).size();
        {
            FileSizeLimit full(wholeBytes + 100); // room for the start of the next fragment only
            bool failed = false;
            for (; offset < frames && !failed; offset += 1024)
                failed = write(offset).has_value();
            EXPECT_TRUE(failed) << "the torn fragment is reported";
            EXPECT_TRUE(writer->close());
        }
        ASSERT_EQ(QFileInfo::exists(path), c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(QFileInfo(path).size(), wholeBytes);
        const DecodedAudio decoded = AudioDecoder::decodeFileAll(path, &error);
        ASSERT_TRUE(decoded.format.isValid()) << error.description.toStdString();
        EXPECT_GE(decoded.frameCount(), rate / 2);
        EXPECT_LE(decoded.frameCount(), wholeFrames);
    }
}

TEST(AudioFileWriter, BadInputIsRefusedAndLeavesNothingBehind)
{
    QTemporaryDir folder;
    Error error;
    EXPECT_FALSE(AudioFileWriter::open(folder.filePath(QStringLiteral("missing/x.m4a")),
                                       settingsFor(AudioFormatID::MPEG4AAC, 16000, 1), &error));
    EXPECT_FALSE(error.description.isEmpty());

    // An unsupported format never touches a file already there.
    const QString existing = folder.filePath(QStringLiteral("keep.wav"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    QVariantMap floatPcm = settingsFor(AudioFormatID::LinearPCM, 16000, 1);
    floatPcm.insert(QString::fromLatin1(AudioSettingsKey::LinearPCMIsFloat), true);
    EXPECT_FALSE(AudioFileWriter::open(existing, floatPcm, &error));
    EXPECT_EQ(QFileInfo(existing).size(), 8);

    // A buffer in another format is refused; the file is still finished.
    const QString path = folder.filePath(QStringLiteral("mono.wav"));
    auto writer = AudioFileWriter::open(path, settingsFor(AudioFormatID::LinearPCM, 16000, 1), &error);
    ASSERT_TRUE(writer);
    const std::vector<float> stereo(200, 0.1f);
    EXPECT_TRUE(writer->write({.samples = stereo.data(), .frameCount = 100,
                               .format = {.sampleRateHz = 16000, .channelCount = 2, .sampleFormat = SampleFormat::Float32}}));
    EXPECT_FALSE(writer->close());
    EXPECT_TRUE(AudioDecoder::decodeFileAll(path, &error).format.isValid());
}

// The writer creates its file or fails: whatever is at the path (a file, a link to one) keeps its
// bytes, in every format.
TEST(AudioFileWriter, NeverTouchesWhatExistsAtThePath)
{
    QTemporaryDir folder;
    const QString precious = folder.filePath(QStringLiteral("precious.m4a"));
    QFile file(precious);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    const QString link = folder.filePath(QStringLiteral("link.m4a"));
    ASSERT_TRUE(QFile::link(precious, link));

    for (const AudioFormatID id : {AudioFormatID::MPEG4AAC, AudioFormatID::AppleLossless, AudioFormatID::LinearPCM}) {
        for (const QString& path : {precious, link}) {
            Error error;
            EXPECT_FALSE(AudioFileWriter::open(path, settingsFor(id, 16000, 1), &error)) << path.toStdString();
            EXPECT_TRUE(error.description.startsWith(QStringLiteral("无法创建文件: "))) << error.description.toStdString();
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("precious")) << uint(id) << path.toStdString();
            file.close();
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }
    }
}

} // namespace
