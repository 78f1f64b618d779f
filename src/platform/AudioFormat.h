#pragma once

// The layout of a buffer of PCM audio: interleaved frames of channelCount samples each.
enum class SampleFormat {
    Invalid = 0,
    Float32, // native-endian float, nominally in [-1, 1]
    Int16,   // native-endian signed 16-bit
};

struct AudioFormat {
    int sampleRateHz = 0;
    int channelCount = 0;
    SampleFormat sampleFormat = SampleFormat::Invalid;

    bool isValid() const
    {
        return sampleRateHz > 0 && channelCount > 0 && sampleFormat != SampleFormat::Invalid;
    }
    int bytesPerSample() const { return sampleFormat == SampleFormat::Int16 ? 2 : 4; }
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }

    bool operator==(const AudioFormat&) const = default;
};
