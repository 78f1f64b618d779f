// PCM .wav files read without FFmpeg: what is read comes out exactly as FFmpeg decodes it, and
// what is refused is left to FFmpeg.
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/WaveFile.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The 16-bit file with its format chunk's fields replaced (offsets within the file).
QByteArray patched(QByteArray file, std::initializer_list<std::pair<int, quint16>> fields)
{
    for (const auto& [offset, value] : fields)
        qToLittleEndian(value, file.data() + offset);
    return file;
}

// Two frames of 32-bit float stereo.
QByteArray floatWav()
{
    QByteArray file = AudioFixtures::wav({0, 0, 0, 0, 0, 0, 0, 0}, 48000, 2); // 16 data bytes
    const float samples[] = {0.5f, -0.25f, 1.0f, -1.0f};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(samples[i], file.data() + 44 + 4 * i);
    return patched(file, {{20, 3}, {28, 0}, {30, 0}, {32, 8}, {34, 32}}); // float, byte rate, block, bits
}

// A chunk of odd length (and its pad byte) between the format and the data.
QByteArray withOddChunk(const QByteArray& file)
{
    const QByteArray chunk("xtra\x03\x00\x00\x00" "abc" "\x00", 12);
    QByteArray longer = file.left(36) + chunk + file.mid(36);
    qToLittleEndian(quint32(longer.size() - 8), longer.data() + 4);
    return longer;
}

QByteArray bundledChime()
{
    QFile file(TestEnvironment::sourceDir() + QStringLiteral("/resources/ber.mov"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(WaveFile, WhatItReadsComesOutAsTheDecoderDecodesIt)
{
    const QByteArray stereo = AudioFixtures::wav({0, 16384, -16384, 32767, -32768, 1, -1, 0}, 16000, 2);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool read;
    };
    const Case cases[] = {
        {"16-bit stereo", stereo, true},
        {"32-bit float stereo", floatWav(), true},
        {"a chunk of odd length before the data", withOddChunk(stereo), true},
        {"a data chunk that claims more than it holds", TestEnvironment::fixture(QStringLiteral("audio/wav-claims-50k-frames.wav")), true},
        {"the bundled sound", bundledChime(), true},
        {"24-bit", patched(stereo, {{32, 6}, {34, 24}}), false},
        {"a block size that does not fit", patched(stereo, {{32, 3}}), false},
        {"a rate no audio has", AudioFixtures::wav({1, 2}, 500, 1), false},
        {"RF64", TestEnvironment::fixture(QStringLiteral("audio/rf64-honest.wav")), false},
        {"AIFF", TestEnvironment::fixture(QStringLiteral("audio/aiff-honest.aiff")), false},
        {"cut inside the format chunk", stereo.left(30), false},
        {"no whole frame", stereo.left(44 + 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        const std::optional<DecodedAudio> read = WaveFile::read(c.bytes);
        ASSERT_EQ(read.has_value(), c.read);
        if (!read)
            continue;
        Error error;
        const DecodedAudio decoded = AudioDecoder::decodeAll(c.bytes, &error);
        ASSERT_TRUE(decoded.format.isValid()) << error.description.toStdString();
        EXPECT_EQ(read->format, decoded.format);
        EXPECT_EQ(read->samples, decoded.samples);
    }
}
