#include "AudioPreprocessor.h"

#include "localASR/AudioPreprocessorError.h"
#include "platform/AudioDecoder.h"
#include "platform/Resampler.h"
#include "util/DecimalText.h"
#include "util/Logger.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace AudioPreprocessor {

Result<QByteArray> convertToPCM(const QByteArray& audioData, double targetSampleRate)
{
    VLOG_INFO(QStringLiteral("[AudioPreprocessor] 开始音频预处理，输入大小: %1 bytes").arg(audioData.size()));
    Error error;
    const std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(audioData, &error);
    if (!decoder)
        return error;
    const AudioFormat source = decoder->format();
    VLOG_INFO(QStringLiteral("[AudioPreprocessor] 源音频格式 - 采样率: %1Hz, 通道数: %2")
                  .arg(DecimalText::shortest(source.sampleRateHz))
                  .arg(source.channelCount));

    if (!std::isfinite(targetSampleRate) || targetSampleRate < 1 || targetSampleRate > std::numeric_limits<int>::max()
        || targetSampleRate != std::trunc(targetSampleRate))
        return AudioPreprocessorError::formatCreationFailed();
    const AudioFormat target{.sampleRateHz = int(targetSampleRate), .channelCount = 1,
                             .sampleFormat = SampleFormat::Int16};
    VLOG_INFO(QStringLiteral("[AudioPreprocessor] 目标格式 - 采样率: %1Hz, 通道数: 1, 位深: 16bit")
                  .arg(DecimalText::shortest(targetSampleRate)));

    const std::unique_ptr<Resampler> resampler = Resampler::create(source, target, &error);
    if (!resampler)
        return AudioPreprocessorError::converterCreationFailed();

    QByteArray pcm;
    std::vector<float> chunk;
    qint64 sourceFrames = 0;
    qint64 frames = 0;
    while ((frames = decoder->read(chunk, &error)) > 0) {
        sourceFrames += frames;
        if (!resampler->convert(chunk.data(), frames, pcm, &error))
            return AudioPreprocessorError::conversionFailed(error.description);
    }
    if (frames < 0)
        return error;
    if (!resampler->flush(pcm, &error))
        return AudioPreprocessorError::conversionFailed(error.description);

    const qint64 declared = decoder->declaredFrameCount();
    const qint64 length = declared >= 0 ? declared : sourceFrames;
    const qint64 capacity = qint64(double(length) * targetSampleRate / double(source.sampleRateHz));
    if (pcm.size() > capacity * 2)
        pcm.truncate(capacity * 2);
    VLOG_INFO(QStringLiteral("[AudioPreprocessor] ✅ 转换完成 - 输出大小: %1 bytes, 时长: %2s")
                  .arg(pcm.size())
                  .arg(QString::asprintf("%.2f", double(pcm.size() / 2) / targetSampleRate)));
    return pcm;
}

std::vector<float> pcmDataToFloatArray(const QByteArray& pcm)
{
    const size_t count = size_t(pcm.size()) / 2;
    std::vector<float> samples(count);
    const char* bytes = pcm.constData();
    for (size_t i = 0; i < count; ++i) {
        qint16 sample;
        std::memcpy(&sample, bytes + i * 2, 2);
        samples[i] = float(sample) / 32767.0f;
    }
    return samples;
}

} // namespace AudioPreprocessor
