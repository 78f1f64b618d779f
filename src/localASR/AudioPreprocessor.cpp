#include "AudioPreprocessor.h"

#include "localASR/AudioPreprocessorError.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/Resampler.h"
#include "util/DecimalText.h"
#include "util/Logger.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Frame counts in and out are unsigned 32-bit: what one buffer of the pipeline holds.
constexpr qint64 MaxBufferFrames = std::numeric_limits<quint32>::max();

// trunc(frames × target rate ÷ source rate), in double precision in that order; -1 when the
// frames or the result do not fit one buffer.
qint64 outputCapacity(qint64 frames, double targetRate, int sourceRate)
{
    if (frames > MaxBufferFrames)
        return -1;
    const double capacity = std::trunc(double(frames) * targetRate / double(sourceRate));
    return capacity <= double(MaxBufferFrames) ? qint64(capacity) : -1;
}

} // namespace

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

    if (!(targetSampleRate >= AudioFormat::MinSampleRateHz && targetSampleRate <= AudioFormat::MaxSampleRateHz)
        || targetSampleRate != std::trunc(targetSampleRate))
        return AudioPreprocessorError::formatCreationFailed();
    const AudioFormat target{.sampleRateHz = int(targetSampleRate), .channelCount = 1,
                             .sampleFormat = SampleFormat::Int16};
    VLOG_INFO(QStringLiteral("[AudioPreprocessor] 目标格式 - 采样率: %1Hz, 通道数: 1, 位深: 16bit")
                  .arg(DecimalText::shortest(targetSampleRate)));

    const std::unique_ptr<Resampler> resampler = Resampler::create(source, target, &error);
    if (!resampler)
        return AudioPreprocessorError::converterCreationFailed();

    // A declared length caps the output from the start, and conversion stops there. Without one
    // the output may fill one buffer; the real length then sets the cut at the end.
    const qint64 declared = decoder->declaredFrameCount();
    qint64 capacity = declared >= 0 ? outputCapacity(declared, targetSampleRate, source.sampleRateHz)
                                    : MaxBufferFrames;
    if (capacity < 0)
        return AudioPreprocessorError::bufferCreationFailed();
    const qint64 stopBytes = declared >= 0 ? capacity * 2 : capacity * 2 + 1;
    QByteArray pcm;
    std::vector<float> chunk;
    qint64 sourceFrames = 0;
    qint64 frames = 0;
    while (pcm.size() < stopBytes && (frames = decoder->read(chunk, &error)) > 0) {
        sourceFrames += frames;
        if (!resampler->convert(chunk.data(), frames, pcm, &error))
            return AudioPreprocessorError::conversionFailed(error.description);
    }
    if (frames < 0)
        return error;
    if (pcm.size() < stopBytes && !resampler->flush(pcm, &error))
        return AudioPreprocessorError::conversionFailed(error.description);
    if (declared < 0) {
        capacity = pcm.size() < stopBytes ? outputCapacity(sourceFrames, targetSampleRate, source.sampleRateHz) : -1;
        if (capacity < 0)
            return AudioPreprocessorError::bufferCreationFailed();
    }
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
