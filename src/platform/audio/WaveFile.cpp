/*
 * Walks the chunks of a RIFF file once, front to back: "fmt " sets how samples are read, the first
 * "data" chunk after it is converted to floats and ends the walk, and other chunks are stepped
 * over. Any refusal returns nullopt, on which SoundPlayer::create() turns to the FFmpeg decoder.
 */
#include "WaveFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace WaveFile {

namespace {

constexpr quint16 kIntegerPcm = 1;
constexpr quint16 kFloatPcm = 3;

quint16 u16(const char* at)
{
    return qFromLittleEndian<quint16>(at);
}

quint32 u32(const char* at)
{
    return qFromLittleEndian<quint32>(at);
}

} // namespace

std::optional<DecodedAudio> read(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    const char* const begin = bytes.constData();
    qsizetype at = 12;
    std::optional<AudioFormat> format;
    int bitsPerSample = 0;
    quint16 coding = 0;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(begin + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size())
                return std::nullopt;
            // Offsets in the chunk body: coding at 0, channels at 2, sample rate at 4, bytes per
            // frame at 12, bits per sample at 14.
            coding = u16(begin + body);
            bitsPerSample = u16(begin + body + 14);
            format = AudioFormat{.sampleRateHz = int(u32(begin + body + 4)),
                                 .channelCount = u16(begin + body + 2),
                                 .sampleFormat = SampleFormat::Float32};
            const bool integer = coding == kIntegerPcm && bitsPerSample == 16;
            const bool floating = coding == kFloatPcm && bitsPerSample == 32;
            // The stated frame size must match the packed one, 2 * 16 / 8 = 4 bytes for 16-bit
            // stereo, because the loop below steps through samples without gaps.
            if ((!integer && !floating) || !format->isValid()
                || u16(begin + body + 12) != format->channelCount * bitsPerSample / 8)
                return std::nullopt;
        } else if (id == "data") {
            if (!format)
                return std::nullopt;
            const qsizetype available = std::min<qsizetype>(size, bytes.size() - body);
            const qsizetype frameBytes = qsizetype(format->channelCount) * bitsPerSample / 8;
            // Whole frames only: 10 bytes of 16-bit stereo make 10 / 4 = 2 frames, so 4 samples,
            // and the last 2 bytes are dropped.
            const qsizetype count = available / frameBytes * format->channelCount;
            if (count == 0)
                return std::nullopt;
            DecodedAudio audio{.format = *format, .samples = std::vector<float>(size_t(count))};
            for (qsizetype i = 0; i < count; ++i) {
                const char* sample = begin + body + i * bitsPerSample / 8;
                if (coding == kIntegerPcm) {
                    // Maps -32768 to -1.0 and 32767 to just under 1.0.
                    audio.samples[size_t(i)] = float(qint16(u16(sample))) / 32768.0f;
                } else {
                    const quint32 word = u32(sample);
                    std::memcpy(&audio.samples[size_t(i)], &word, sizeof word);
                }
            }
            return audio;
        }
        at = body + size + (size & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}

} // namespace WaveFile
