/*
 * Checks how encoder settings are derived from a capture format and how opening a recording falls
 * back from one file format to the next. The first two tests call the settings functions directly.
 * The third hands tryCreateAudioFileWithFallback an opener that logs every attempt and accepts
 * only a chosen one, so no file is written and the log shows the order of paths and settings
 * tried.
 */
#include "audio/RecordingFormatNegotiation.h"

#include <gtest/gtest.h>

namespace {

// The key constants are narrow strings, while QVariantMap looks entries up by QString.
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

AudioFormat format(int rate, int channels)
{
    return {.sampleRateHz = rate, .channelCount = channels, .sampleFormat = SampleFormat::Float32};
}

TEST(RecordingFormatNegotiation, EncoderSettingsFollowTheRateTable)
{
    struct Case {
        int rate;
        int channels;
        int quality;
        int bitRate;
    };
    // The rows sit on both sides of the limits: 16000 Hz mono gives quality 64 and 24000 bit/s,
    // 16001 Hz mono already gives 96 and 32000. Six channels at 96000 Hz get no more than stereo
    // at 48000 Hz, and zero channels give a bit rate of 0.
    const Case cases[] = {
        {8000, 1, 64, 16000},   {8000, 2, 64, 32000},   {16000, 1, 64, 24000},  {16000, 2, 64, 32000},
        {16001, 1, 96, 32000},  {22050, 1, 96, 32000},  {24000, 2, 96, 48000},  {32000, 1, 96, 48000},
        {44100, 2, 96, 96000},  {48000, 1, 96, 96000},  {48000, 2, 96, 128000}, {96000, 6, 96, 128000},
        {44100, 0, 96, 0},
    };
    for (const Case& c : cases) {
        const QVariantMap settings = RecordingFormatNegotiation::getAdaptedAudioSettings(format(c.rate, c.channels), std::nullopt);
        const std::string label = std::to_string(c.rate) + "/" + std::to_string(c.channels);
        // value() on a missing key converts to 0, which the zero-channel row would accept as its
        // channel count and bit rate; the entry count shows that the keys are really there.
        EXPECT_EQ(settings.size(), 5) << label;
        EXPECT_EQ(settings.value(key(AudioSettingsKey::FormatID)).toUInt(), uint(AudioFormatID::MPEG4AAC)) << label;
        EXPECT_EQ(settings.value(key(AudioSettingsKey::SampleRate)).toDouble(), double(c.rate)) << label;
        EXPECT_EQ(settings.value(key(AudioSettingsKey::NumberOfChannels)).toUInt(), uint(c.channels)) << label;
        EXPECT_EQ(settings.value(key(AudioSettingsKey::EncoderAudioQuality)).toInt(), c.quality) << label;
        EXPECT_EQ(settings.value(key(AudioSettingsKey::EncoderBitRate)).toInt(), c.bitRate) << label;
    }
    // A rate between two rows takes the last row.
    EXPECT_EQ(RecordingFormatNegotiation::bitRate(8000.5, 1), 96000);
}

TEST(RecordingFormatNegotiation, UserSettingsOverrideExceptRateAndChannels)
{
    // Each value contradicts what a 16000 Hz mono format yields by itself (24000 bit/s, 16000.0,
    // 1), so the results tell which side won.
    const QVariantMap user{
        {key(AudioSettingsKey::EncoderBitRate), 64000},
        {key(AudioSettingsKey::SampleRate), 44100.0},
        {key(AudioSettingsKey::NumberOfChannels), 2u},
    };
    const QVariantMap settings = RecordingFormatNegotiation::getAdaptedAudioSettings(format(16000, 1), user);
    EXPECT_EQ(settings.value(key(AudioSettingsKey::EncoderBitRate)).toInt(), 64000);
    EXPECT_EQ(settings.value(key(AudioSettingsKey::SampleRate)).toDouble(), 16000.0);
    EXPECT_EQ(settings.value(key(AudioSettingsKey::NumberOfChannels)).toUInt(), 1u);

    // Values of another type are left as they are.
    const QVariantMap oddTypes{{key(AudioSettingsKey::SampleRate), QStringLiteral("44100")}};
    EXPECT_EQ(RecordingFormatNegotiation::getAdaptedAudioSettings(format(16000, 1), oddTypes)
                  .value(key(AudioSettingsKey::SampleRate)),
              QVariant(QStringLiteral("44100")));
}

TEST(RecordingFormatNegotiation, FallbackRewritesTheExtension)
{
    // The arguments of one opener call, kept in call order.
    struct Attempt {
        QString path;
        QVariantMap settings;
    };
    struct Case {
        QString requested;
        int acceptedAttempt; // 0-based; 3: none
        // Ends with the accepted path, so it has acceptedAttempt + 1 entries; when all are refused
        // it lists the three tries.
        QStringList expectedPaths;
    };
    // Only the third format changes the extension to wav. A path without an extension gets m4a
    // from the first try on, and with dots in the folder and base name only the last suffix is
    // replaced: take.1.m4a becomes take.1.wav.
    const Case cases[] = {
        {QStringLiteral("/tmp/rec/a.m4a"), 0, {QStringLiteral("/tmp/rec/a.m4a")}},
        {QStringLiteral("/tmp/rec/a.m4a"), 2,
         {QStringLiteral("/tmp/rec/a.m4a"), QStringLiteral("/tmp/rec/a.m4a"), QStringLiteral("/tmp/rec/a.wav")}},
        {QStringLiteral("/tmp/rec/a"), 1, {QStringLiteral("/tmp/rec/a.m4a"), QStringLiteral("/tmp/rec/a.m4a")}},
        {QStringLiteral("/tmp/rec.d/take.1.m4a"), 3,
         {QStringLiteral("/tmp/rec.d/take.1.m4a"), QStringLiteral("/tmp/rec.d/take.1.m4a"), QStringLiteral("/tmp/rec.d/take.1.wav")}},
    };
    for (const Case& c : cases) {
        std::vector<Attempt> attempts;
        const auto opener = [&](const QString& path, const QVariantMap& settings, Error* error) -> std::unique_ptr<AudioFileWriter> {
            attempts.push_back({path, settings});
            // The call is already logged, so size() - 1 is its 0-based index: with acceptedAttempt
            // 2 the third call sees size 3 and passes, while 3 is not reached in three calls.
            if (int(attempts.size()) - 1 != c.acceptedAttempt) {
                *error = {.domain = QStringLiteral("Test"), .code = -1, .description = QStringLiteral("refused")};
                return nullptr;
            }
            // A writer that reports success for everything and touches no disk; nullopt means no
            // error.
            struct Accepting : AudioFileWriter {
                std::optional<Error> write(const AudioBuffer&) override { return std::nullopt; }
                std::optional<Error> close() override { return std::nullopt; }
                QString fileFormatDescription() const override { return {}; }
            };
            return std::make_unique<Accepting>();
        };
        const auto opened = RecordingFormatNegotiation::tryCreateAudioFileWithFallback(c.requested, format(16000, 1),
                                                                                       std::nullopt, opener);
        QStringList paths;
        for (const Attempt& attempt : attempts)
            paths.append(attempt.path);
        EXPECT_EQ(paths, c.expectedPaths) << c.requested.toStdString();
        // Has to stop the test on a mismatch, since opened is dereferenced below.
        ASSERT_EQ(opened.has_value(), c.acceptedAttempt < 3);
        if (!opened)
            continue;
        EXPECT_EQ(opened->path, c.expectedPaths.last());
        const QVariantMap& settings = opened->settings;
        EXPECT_EQ(settings, attempts.back().settings); // those the file was opened with
        // The attempt number doubles as the index into the fallback list, because each format is
        // tried once, in list order.
        const AudioFormatID expectedFormat = RecordingFormatNegotiation::fallbackFormats()[c.acceptedAttempt].formatID;
        EXPECT_EQ(settings.value(key(AudioSettingsKey::FormatID)).toUInt(), uint(expectedFormat));
        // Linear PCM has no encoder, so its settings must drop the encoder keys and carry a bit
        // depth instead.
        const bool pcm = expectedFormat == AudioFormatID::LinearPCM;
        EXPECT_EQ(settings.contains(key(AudioSettingsKey::EncoderBitRate)), !pcm);
        EXPECT_EQ(settings.contains(key(AudioSettingsKey::EncoderAudioQuality)), !pcm);
        if (pcm) {
            EXPECT_EQ(settings.value(key(AudioSettingsKey::LinearPCMBitDepth)).toInt(), 16);
        }
    }
}

} // namespace
