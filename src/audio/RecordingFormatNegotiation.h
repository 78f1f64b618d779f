#pragma once

#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioFileWriter.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The encoder settings that fit a recording format, and the file with its format fallback:
// AAC in .m4a, then ALAC in .m4a, then 16-bit PCM in .wav. Pure apart from the file it creates;
// any thread.
class RecordingFormatNegotiation {
public:
    struct FallbackFormat {
        QString name;
        AudioFormatID formatID = AudioFormatID::Invalid;
        QString fileExtension;
    };
    struct OpenedFile {
        std::unique_ptr<AudioFileWriter> file;
        QString path; // the requested path with the extension of the format that worked
        QVariantMap settings;
    };
    using FileOpener = std::function<std::unique_ptr<AudioFileWriter>(const QString& path, const QVariantMap& settings,
                                                                      Error* error)>;

    static const QList<FallbackFormat>& fallbackFormats();
    // Bits per second: a per-channel rate by sample-rate range, times the channels, capped.
    static int bitRate(double sampleRateHz, int channelCount);
    // AAC at the format's rate and channel count; user settings override, except a differing
    // rate (double) or channel count (uint), which the format's values replace.
    static QVariantMap getAdaptedAudioSettings(const AudioFormat& format, const std::optional<QVariantMap>& userSettings);
    // Tries each fallback format in turn; none when every one was refused, with the last refusal
    // in *lastError.
    static std::optional<OpenedFile> tryCreateAudioFileWithFallback(const QString& outputFilePath, const AudioFormat& format,
                                                                    const std::optional<QVariantMap>& userSettings,
                                                                    const FileOpener& opener = AudioFileWriter::open,
                                                                    Error* lastError = nullptr);
    // A settings or user-info map as one line of JSON, for the log.
    static QString describe(const QVariantMap& map);
    // The path with its extension (if any) replaced.
    static QString withExtension(const QString& path, const QString& extension);
};
