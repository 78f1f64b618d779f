#pragma once

// The layout of a buffer of PCM audio: interleaved frames of channelCount samples each.
enum class SampleFormat {
    Invalid = 0,
    Float32, // native-endian float, nominally in [-1, 1]
    Int16,   // native-endian signed 16-bit
};

struct AudioFormat {
    // The rates audio files and devices really use (8 kHz telephony up to 768 kHz studio files,
    // with room below). A rate outside is damage, not audio: a 1 Hz source would be upsampled
    // 16,000-fold, and a converter for a GHz rate alone takes seconds and gigabytes to set up.
    static constexpr int MinSampleRateHz = 1000;
    static constexpr int MaxSampleRateHz = 768000;

    int sampleRateHz = 0;
    int channelCount = 0;
    SampleFormat sampleFormat = SampleFormat::Invalid;

    bool isValid() const
    {
        return sampleRateHz >= MinSampleRateHz && sampleRateHz <= MaxSampleRateHz && channelCount > 0
               && sampleFormat != SampleFormat::Invalid;
    }
    int bytesPerSample() const { return sampleFormat == SampleFormat::Int16 ? 2 : 4; }
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }

    bool operator==(const AudioFormat&) const = default;
};
