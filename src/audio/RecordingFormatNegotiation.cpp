/*
 * Settles which kind of file a recording goes into by trying the fallback formats in order until
 * the opener passed in returns a writer. Each try builds its settings anew from the input format,
 * lays the user's entries over them and then forces the values that the format itself dictates, so
 * no try inherits changes from the one before. The opened file is returned with the path and
 * settings that worked, since the extension can differ from the one asked for.
 */
#include "RecordingFormatNegotiation.h"

#include "util/DecimalText.h"
#include "util/Logger.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

// List order is the order of preference: the negotiation stops at the first format that opens. The
// list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<RecordingFormatNegotiation::FallbackFormat>& RecordingFormatNegotiation::fallbackFormats()
{
    static const QList<FallbackFormat> formats = {
        {QStringLiteral("AAC"), AudioFormatID::MPEG4AAC, QStringLiteral("m4a")},
        {QStringLiteral("ALAC"), AudioFormatID::AppleLossless, QStringLiteral("m4a")},
        {QStringLiteral("Linear PCM"), AudioFormatID::LinearPCM, QStringLiteral("wav")},
    };
    return formats;
}

// Bits per second for the whole stream, not per channel. At 44100 Hz mono gives 64000, while
// stereo would give 128000 and is capped to 96000; at 48000 Hz no row matches, so mono gives 96000
// and stereo 128000. A negative channel count is taken as zero and gives 0.
int RecordingFormatNegotiation::bitRate(double sampleRateHz, int channelCount)
{
    // Closed ranges of rates; the cap applies to two or more channels (0: none).
    struct Row {
        double lowest;
        double highest;
        int perChannel;
        int cap;
    };
    static constexpr Row rows[] = {
        {0, 8000, 16000, 0},          {8001, 16000, 24000, 32000}, {16001, 24000, 32000, 48000},
        {24001, 32000, 48000, 64000}, {32001, 44100, 64000, 96000},
    };
    // 64-bit, so that the products below cannot overflow an int before the cap is applied.
    const qint64 channels = std::max(channelCount, 0);
    for (const Row& row : rows) {
        if (sampleRateHz >= row.lowest && sampleRateHz <= row.highest)
            return int(row.cap ? std::min<qint64>(row.perChannel * channels, row.cap) : row.perChannel * channels);
    }
    // Above 44100 Hz, and rates between two rows.
    return int(std::min<qint64>(96000 * channels, 128000));
}

QVariantMap RecordingFormatNegotiation::getAdaptedAudioSettings(const AudioFormat& format,
                                                                const std::optional<QVariantMap>& userSettings)
{
    const double rate = format.sampleRateHz;
    const uint channels = uint(std::max(format.channelCount, 0));
    const int bitsPerSecond = bitRate(rate, format.channelCount);
    QVariantMap settings{
        {key(AudioSettingsKey::FormatID), uint(AudioFormatID::MPEG4AAC)},
        {key(AudioSettingsKey::SampleRate), rate},
        {key(AudioSettingsKey::NumberOfChannels), channels},
        {key(AudioSettingsKey::EncoderAudioQuality), rate > 16000 ? 96 : 64},
        {key(AudioSettingsKey::EncoderBitRate), bitsPerSecond},
    };
    // Used only in the log line: uncompressed size at 16 bits per sample over encoded size. 44100
    // Hz mono gives 705600 / 64000, logged as 11.0. The test avoids dividing by the zero bit rate
    // that zero channels produce.
    const double ratio = bitsPerSecond > 0 ? double(channels) * rate * 16 / bitsPerSecond : 0;
    VLOG_INFO(QStringLiteral("[AudioRecorder] 🎛️ 比特率选择: %1Hz -> %2bps (压缩比 %3x)")
                  .arg(DecimalText::shortest(rate))
                  .arg(bitsPerSecond)
                  .arg(QString::number(ratio, 'f', 1)));
    // The user's entries replace defaults of the same key and add new ones. This must come before
    // the two checks below, which put the input's rate and channel count back.
    if (userSettings) {
        for (auto it = userSettings->begin(); it != userSettings->end(); ++it)
            settings.insert(it.key(), it.value());
    }
    const QVariant userRate = settings.value(key(AudioSettingsKey::SampleRate));
    if (userRate.typeId() == QMetaType::Double && userRate.toDouble() != rate) {
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 用户设置的采样率(%1)与输入格式不匹配(%2)，使用输入格式")
                         .arg(DecimalText::shortest(userRate.toDouble()), DecimalText::shortest(rate)));
        settings.insert(key(AudioSettingsKey::SampleRate), rate);
    }
    const QVariant userChannels = settings.value(key(AudioSettingsKey::NumberOfChannels));
    // The type compared here is the one the default was stored with, which is why channels is held
    // as a uint above.
    if (userChannels.typeId() == QMetaType::UInt && userChannels.toUInt() != channels) {
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 用户设置的通道数(%1)与输入格式不匹配(%2)，使用输入格式")
                         .arg(userChannels.toUInt())
                         .arg(channels));
        settings.insert(key(AudioSettingsKey::NumberOfChannels), channels);
    }
    VLOG_INFO(QStringLiteral("[AudioRecorder] 适配后的音频设置: ") + describe(settings));
    return settings;
}

QString RecordingFormatNegotiation::describe(const QVariantMap& map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// Swaps only the part after the file name's last dot: "take.m4a" loses 3 + 1 characters and
// becomes "take.wav". A name without a suffix gets the extension appended.
QString RecordingFormatNegotiation::withExtension(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QLatin1Char('.') + extension;
}

std::optional<RecordingFormatNegotiation::OpenedFile> RecordingFormatNegotiation::tryCreateAudioFileWithFallback(
    const QString& outputFilePath, const AudioFormat& format, const std::optional<QVariantMap>& userSettings,
    const FileOpener& opener, Error* refusal)
{
    Error lastError;
    for (const FallbackFormat& fallback : fallbackFormats()) {
        QVariantMap settings = getAdaptedAudioSettings(format, userSettings);
        // Set after the user's entries were merged, so a format ID among them cannot override the
        // format being tried.
        settings.insert(key(AudioSettingsKey::FormatID), uint(fallback.formatID));
        // PCM has no encoder to steer, so bit rate and quality go, even if the user set them. The
        // sample layout is fixed to 16-bit interleaved little-endian integers.
        if (fallback.formatID == AudioFormatID::LinearPCM) {
            settings.remove(key(AudioSettingsKey::EncoderBitRate));
            settings.remove(key(AudioSettingsKey::EncoderAudioQuality));
            settings.insert(key(AudioSettingsKey::LinearPCMBitDepth), 16);
            settings.insert(key(AudioSettingsKey::LinearPCMIsFloat), false);
            settings.insert(key(AudioSettingsKey::LinearPCMIsBigEndian), false);
            settings.insert(key(AudioSettingsKey::LinearPCMIsNonInterleaved), false);
        }
        const QString path = withExtension(outputFilePath, fallback.fileExtension);
        const auto valueOr = [&](const char* name, const QString& absent) {
            const QVariant value = settings.value(key(name));
            if (!value.isValid())
                return absent;
            return value.typeId() == QMetaType::Double ? DecimalText::shortest(value.toDouble()) : value.toString();
        };
        VLOG_INFO(QStringLiteral("[AudioRecorder] 尝试创建%1格式音频文件:\n- 路径: %2\n- 格式ID: %3\n- 采样率: %4\n- 通道数: %5\n- 比特率: %6")
                      .arg(fallback.name, path, QString::number(uint(fallback.formatID)),
                           valueOr(AudioSettingsKey::SampleRate, QStringLiteral("未知")),
                           valueOr(AudioSettingsKey::NumberOfChannels, QStringLiteral("未知")),
                           valueOr(AudioSettingsKey::EncoderBitRate, QStringLiteral("N/A"))));
        Error error;
        // A null writer means refusal and moves on to the next format. On success, ownership of
        // the writer passes to the caller and the refusal argument is left untouched.
        if (std::unique_ptr<AudioFileWriter> file = opener(path, settings, &error)) {
            VLOG_INFO(QStringLiteral("[AudioRecorder] ✅ ") + fallback.name + QStringLiteral("格式创建成功"));
            return OpenedFile{.file = std::move(file), .path = path, .settings = settings};
        }
        VLOG_WARNING(QStringLiteral("[AudioRecorder] ⚠️ ") + fallback.name + QStringLiteral("格式失败: ")
                     + error.localizedDescription());
        // AAC's details are logged here because a later format's failure overwrites its error in
        // lastError.
        if (fallback.formatID == AudioFormatID::MPEG4AAC) {
            VLOG_ERROR(QStringLiteral("[AudioRecorder] AAC编码器错误详情:\n- 错误代码: %1\n- 错误域: %2\n- 用户信息: %3")
                           .arg(error.code)
                           .arg(error.domain, describe(error.userInfo)));
        }
        lastError = error;
    }
    VLOG_ERROR(QStringLiteral("[AudioRecorder] 所有格式都失败，最后的错误: ") + lastError.domain + QLatin1Char(' ')
               + QString::number(lastError.code) + QStringLiteral(" ") + lastError.description);
    // Reached only when every format was refused, so the caller gets the error of the last one
    // tried, PCM.
    if (refusal)
        *refusal = lastError;
    return std::nullopt;
}
