// Decoding files from memory and from disk to float samples at the source rate.
#include "platform/audio/AudioDecoder.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the decoder by encoding known samples, decoding them and comparing, exactly wherever the
// codec loses nothing. Inputs are WAV bytes built in memory, m4a files written under the test
// home, and stored fixtures. Several tests compare two paths that have to agree: memory against
// file, chunked reads against one whole decode, an honest header against one that claims too much.
// Failures are expected as values, an invalid format or a null decoder, with the Error filled in.
QString fixturePath(const QString& name)
{
    return TestEnvironment::home() + QLatin1Char('/') + name;
}

} // namespace

TEST(AudioDecoder, DecodesPcmWavExactly)
{
    // Interleaved stereo, so these eight samples are four frames. They include both ends of the
    // 16-bit range.
    const std::vector<qint16> pcm = {0, 16384, -16384, 32767, -32768, 1, -1, 0};
    Error error;
    const DecodedAudio audio = AudioDecoder::decodeAll(AudioFixtures::wav(pcm, 16000, 2), &error);
    ASSERT_TRUE(audio.format.isValid()) << error.description.toStdString();
    EXPECT_EQ(audio.format, (AudioFormat{16000, 2, SampleFormat::Float32}));
    ASSERT_EQ(audio.frameCount(), 4);
    // Dividing by 32768 is exact in float: 16384 becomes 0.5 and -32768 becomes -1.0, while 32767
    // stays just below 1.
    for (size_t i = 0; i < pcm.size(); ++i)
        EXPECT_FLOAT_EQ(audio.samples[i], float(pcm[i]) / 32768.0f) << i;
}

// AAC carries priming and padding: the output must be exactly the encoded length, at the
// source rate and channel count, the same from memory and from the file.
TEST(AudioDecoder, CutsAacToTheStreamDuration)
{
    struct Case { int rate; int channels; qint64 frames; };
    // AAC codes blocks of 1024 frames. 16000 frames are 15.625 blocks and 1000 are less than one,
    // so each case ends in padding that must be cut.
    for (const Case c : {Case{44100, 2, 16000}, Case{16000, 1, 16000}, Case{48000, 1, 1000}}) {
        const QString path = fixturePath(QStringLiteral("tone-%1-%2.m4a").arg(c.rate).arg(c.channels));
        const QByteArray file = AudioFixtures::m4a(path, AudioFixtures::tone(c.rate, c.channels, c.frames, 440),
                                                   c.rate, c.channels);
        ASSERT_FALSE(file.isEmpty());
        Error error;
        const DecodedAudio fromMemory = AudioDecoder::decodeAll(file, &error);
        ASSERT_TRUE(fromMemory.format.isValid()) << error.description.toStdString();
        EXPECT_EQ(fromMemory.format, (AudioFormat{c.rate, c.channels, SampleFormat::Float32}));
        EXPECT_EQ(fromMemory.frameCount(), c.frames) << c.rate;
        const DecodedAudio fromFile = AudioDecoder::decodeFileAll(path, &error);
        EXPECT_EQ(fromFile.samples, fromMemory.samples);

        // Lossy, but a tone stays a tone: its RMS is near 0.5/√2.
        double energy = 0;
        // The mean runs over the samples of all channels. One silent channel of two would bring it
        // down to 0.25, well outside the tolerance.
        for (float s : fromMemory.samples)
            energy += double(s) * s;
        EXPECT_NEAR(std::sqrt(energy / double(fromMemory.samples.size())), 0.3536, 0.03);
    }
}

TEST(AudioDecoder, AlacIsLossless)
{
    // ALAC stores integers, so each sample is first moved to a 16-bit step: 0.3 × 32768 = 9830.4
    // becomes 9830 / 32768. Without this the exact comparison at the end could not hold.
    std::vector<float> samples = AudioFixtures::tone(16000, 1, 5000, 300);
    for (float& s : samples)
        s = std::round(s * 32768.0f) / 32768.0f;
    const QByteArray file = AudioFixtures::m4a(fixturePath(QStringLiteral("tone.alac.m4a")), samples, 16000, 1,
                                               AudioFixtures::Codec::Alac);
    Error error;
    const DecodedAudio audio = AudioDecoder::decodeAll(file, &error);
    ASSERT_TRUE(audio.format.isValid()) << error.description.toStdString();
    EXPECT_EQ(audio.samples, samples);
}

TEST(AudioDecoder, StreamsInChunksThatAddUpToTheWhole)
{
    const QByteArray file = AudioFixtures::m4a(fixturePath(QStringLiteral("chunks.m4a")),
                                               AudioFixtures::tone(22050, 2, 30000, 500), 22050, 2);
    Error error;
    auto decoder = AudioDecoder::open(file, &error);
    ASSERT_TRUE(decoder) << error.description.toStdString();
    EXPECT_EQ(decoder->declaredFrameCount(), 30000);
    EXPECT_EQ(decoder->storedFrameCount(), -1); // compressed: the size tells nothing
    std::vector<float> chunk;
    std::vector<float> all;
    qint64 frames = 0;
    int chunks = 0;
    // read() returns the frames it delivered and 0 at the end. The loop also stops on a negative
    // result, which the check after it tells apart from the end.
    while ((frames = decoder->read(chunk, &error)) > 0) {
        // The buffer holds this read alone, two samples per frame, and not what earlier reads left
        // in it.
        EXPECT_EQ(chunk.size(), size_t(frames) * 2);
        all.insert(all.end(), chunk.begin(), chunk.end());
        ++chunks;
    }
    EXPECT_EQ(frames, 0);
    // With a single chunk the comparison with the whole decode would say nothing about the joins
    // between chunks.
    EXPECT_GT(chunks, 1);
    EXPECT_EQ(decoder->read(chunk, &error), 0); // stays at the end
    EXPECT_EQ(all, AudioDecoder::decodeAll(file, &error).samples);
}

TEST(AudioDecoder, BadInputIsAnErrorValue)
{
    struct Case { const char* name; QByteArray data; };
    // Twenty bytes end right where the format fields would begin, so the file is recognisable as
    // WAV but has no rate or channel count.
    const QByteArray wavHeaderOnly = AudioFixtures::wav({1, 2, 3, 4}, 16000, 1).left(20);
    for (const Case& c : {Case{"empty", QByteArray()}, Case{"text", QByteArray("this is not audio at all, just words")},
                          Case{"truncated header", wavHeaderOnly}}) {
        Error error;
        const DecodedAudio audio = AudioDecoder::decodeAll(c.data, &error);
        EXPECT_FALSE(audio.format.isValid()) << c.name;
        EXPECT_TRUE(audio.samples.empty()) << c.name;
        EXPECT_EQ(error.domain, AudioDecoder::ErrorDomain) << c.name;
        EXPECT_FALSE(error.description.isEmpty()) << c.name;
    }
    Error error;
    // A missing file gives a null decoder and its own error code, distinct from the decode
    // failures tested further down.
    EXPECT_FALSE(AudioDecoder::openFile(fixturePath(QStringLiteral("missing.m4a")), &error));
    EXPECT_EQ(error.code, int(AudioDecoder::ErrorCode::OpenFailed));
}

// A header's frame count is a claim, never an allocation: the frames held come back (the honest
// sibling of each file gives the same), the bytes tell how many are held before any is decoded,
// and a file that holds none of them is an error.
TEST(AudioDecoder, DeclaredLengthsAreClaims)
{
    // The field stored is what storedFrameCount() should report before decoding, with -1 where the
    // data is compressed and its size gives no frame count.
    struct Case { const char* file; qint64 frames; int channels; qint64 stored; };
    // Order matters: each honest file comes directly before the one that is compared with it,
    // because the loop remembers only the latest honest samples.
    const Case cases[] = {
        {"aiff-honest.aiff", 16, 8, 16},
        {"aiff-claims-2g-frames.aiff", 16, 8, 16},
        {"wav-honest.wav", 100, 1, 100},
        {"wav-claims-50k-frames.wav", 100, 1, 100},
        {"rf64-honest.wav", 1010, 1, -1}, // IMA ADPCM: compressed
        {"rf64-claims-6.9e18-frames.wav", 1010, 1, -1},
    };
    std::vector<float> honest;
    for (const Case& c : cases) {
        const QByteArray file = TestEnvironment::fixture(QStringLiteral("audio/") + QLatin1String(c.file));
        ASSERT_FALSE(file.isEmpty()) << c.file;
        Error error;
        const std::unique_ptr<AudioDecoder> opened = AudioDecoder::open(file, &error);
        ASSERT_TRUE(opened) << c.file << ": " << error.description.toStdString();
        EXPECT_EQ(opened->storedFrameCount(), c.stored) << c.file;
        const DecodedAudio audio = AudioDecoder::decodeAll(file, &error);
        ASSERT_TRUE(audio.format.isValid()) << c.file << ": " << error.description.toStdString();
        EXPECT_EQ(audio.format.channelCount, c.channels) << c.file;
        EXPECT_EQ(audio.frameCount(), c.frames) << c.file;
        // Capacity shows what was reserved, not just what was filled. The longest case holds 1010
        // samples, so 65536 leaves room for normal growth but not for a buffer sized by a claim of
        // billions.
        EXPECT_LT(audio.samples.capacity(), size_t(1) << 16) << c.file; // memory follows the data
        if (QByteArray(c.file).contains("honest"))
            honest = audio.samples;
        else
            EXPECT_EQ(audio.samples, honest) << c.file;
    }

    Error error;
    const DecodedAudio none =
        AudioDecoder::decodeAll(TestEnvironment::fixture(QStringLiteral("audio/aiff-claims-2g-frames-holds-none.aiff")), &error);
    EXPECT_FALSE(none.format.isValid());
    // A header that can be parsed does not make the decode succeed: without a single frame the
    // result is a read failure, not an empty success.
    EXPECT_EQ(error.code, int(AudioDecoder::ErrorCode::ReadFailed));
    EXPECT_EQ(error.description, QStringLiteral("音频文件读取失败: 文件中没有音频数据"));
}

TEST(AudioDecoder, RatesOutsideRealAudioAreRefused)
{
    const std::vector<qint16> pcm(64, 1000);
    // 999 and 768001 lie just outside the accepted range, and the second loop takes 1000 and
    // 768000, so both limits are themselves allowed. The refusal comes from open(), before any
    // samples are read.
    for (const int rate : {1, 999, 768001, 1'500'000'000}) {
        Error error;
        EXPECT_FALSE(AudioDecoder::open(AudioFixtures::wav(pcm, rate, 1), &error)) << rate;
        EXPECT_EQ(error.code, int(AudioDecoder::ErrorCode::DecoderFailed)) << rate;
        EXPECT_EQ(error.description, QStringLiteral("音频流的采样率或声道数无效")) << rate;
    }
    for (const int rate : {1000, 8000, 768000}) {
        Error error;
        EXPECT_EQ(AudioDecoder::decodeAll(AudioFixtures::wav(pcm, rate, 1), &error).frameCount(), 64) << rate;
    }
}
