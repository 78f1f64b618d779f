#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Audio files made at test time; files crafted byte by byte are in tests/fixtures/audio.
namespace AudioFixtures {

enum class Codec { Aac, Alac };

// A sine tone in interleaved float, the same in every channel.
std::vector<float> tone(int sampleRateHz, int channelCount, qint64 frameCount, double frequencyHz,
                        float amplitude = 0.5f);

// A 16-bit PCM .wav file holding the interleaved samples.
QByteArray wav(const std::vector<qint16>& interleaved, int sampleRateHz, int channelCount);

// Encodes interleaved float samples into an .m4a file at `path` with FFmpeg (AAC at 128 kbit/s,
// or 16-bit ALAC) and returns the file's bytes; empty on failure.
QByteArray m4a(const QString& path, const std::vector<float>& interleaved, int sampleRateHz, int channelCount,
               Codec codec = Codec::Aac);

} // namespace AudioFixtures
