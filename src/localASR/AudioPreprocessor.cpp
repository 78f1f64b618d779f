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

// A hint of the output's length never takes more than this many frames per byte of the file: a
// header's claim is no allocation size. (Speech codecs stay below 6.)
constexpr qint64 HintFramesPerByte = 16;

// The whole PCM in one buffer, taken at once when the length is declared.
class Collector : public AudioPreprocessor::PcmSink {
public:
    QByteArray pcm;

    void expect(qint64 frames) override
    {
        if (frames > 0)
            pcm.reserve(qsizetype(frames) * 2);
    }
    void write(const qint16* samples, qint64 count) override
    {
        pcm.append(reinterpret_cast<const char*>(samples), qsizetype(count) * 2);
    }
};

} // namespace

namespace AudioPreprocessor {

Result<QByteArray> convertToPCM(const QByteArray& audioData, double targetSampleRate)
{
    Collector collector;
    const Result<qint64> frames = convertToPCM(audioData, targetSampleRate, collector);
    if (!frames.ok())
        return frames.error();
    return std::move(collector.pcm);
}

Result<qint64> convertToPCM(const QByteArray& audioData, double targetSampleRate, PcmSink& sink)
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
    // the output may fill one buffer, and the real length sets the cut at the end: until then only
    // the frames within the capacity of the source frames read so far are handed on.
    const qint64 declared = decoder->declaredFrameCount();
    qint64 capacity = declared >= 0 ? outputCapacity(declared, targetSampleRate, source.sampleRateHz)
                                    : MaxBufferFrames;
    if (capacity < 0)
        return AudioPreprocessorError::bufferCreationFailed();
    sink.expect(declared >= 0 ? std::min(capacity, HintFramesPerByte * audioData.size()) : -1);
    const qint64 stop = declared >= 0 ? capacity : MaxBufferFrames + 1;
    QByteArray pending; // the frames made and not yet handed on, reused from part to part
    qint64 produced = 0;
    qint64 handed = 0;
    const auto handOn = [&](qint64 limit) {
        const qint64 count = std::min(produced, limit) - handed;
        if (count <= 0)
            return;
        sink.write(reinterpret_cast<const qint16*>(pending.constData()), count);
        handed += count;
        if (handed == produced)
            pending.resize(0); // keeps its storage
        else
            pending.remove(0, qsizetype(count) * 2);
    };
    const auto sourceCapacity = [&](qint64 sourceFrames) {
        return qint64(std::trunc(double(sourceFrames) * targetSampleRate / double(source.sampleRateHz)));
    };

    std::vector<float> chunk;
    qint64 sourceFrames = 0;
    qint64 frames = 0;
    while (produced < stop && (frames = decoder->read(chunk, &error)) > 0) {
        sourceFrames += frames;
        if (!resampler->convert(chunk.data(), frames, pending, &error))
            return AudioPreprocessorError::conversionFailed(error.description);
        produced = handed + pending.size() / 2;
        handOn(declared >= 0 ? capacity : sourceCapacity(sourceFrames));
    }
    if (frames < 0)
        return error;
    if (produced < stop) {
        if (!resampler->flush(pending, &error))
            return AudioPreprocessorError::conversionFailed(error.description);
        produced = handed + pending.size() / 2;
    }
    if (declared < 0) {
        capacity = produced < stop ? outputCapacity(sourceFrames, targetSampleRate, source.sampleRateHz) : -1;
        if (capacity < 0)
            return AudioPreprocessorError::bufferCreationFailed();
    }
    handOn(capacity);
    VLOG_INFO(QStringLiteral("[AudioPreprocessor] ✅ 转换完成 - 输出大小: %1 bytes, 时长: %2s")
                  .arg(handed * 2)
                  .arg(QString::asprintf("%.2f", double(handed) / targetSampleRate)));
    return handed;
}

std::vector<float> pcmDataToFloatArray(const QByteArray& pcm)
{
    const size_t count = size_t(pcm.size()) / 2;
    std::vector<float> samples(count);
    pcmToFloats(reinterpret_cast<const qint16*>(pcm.constData()), qint64(count), samples.data());
    return samples;
}

void pcmToFloats(const qint16* pcm, qint64 count, float* out)
{
    // Byte buffers hold the samples: read them as bytes, whatever their alignment.
    const auto* bytes = reinterpret_cast<const char*>(pcm);
    for (qint64 i = 0; i < count; ++i) {
        qint16 sample;
        std::memcpy(&sample, bytes + i * 2, 2);
        out[i] = float(sample) / 32767.0f;
    }
}

} // namespace AudioPreprocessor
