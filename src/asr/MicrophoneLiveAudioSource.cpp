#include "MicrophoneLiveAudioSource.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"
#include "platform/AudioCapture.h"
#include "platform/Resampler.h"
#include "services/AudioInputManager.h"
#include "util/Logger.h"

MicrophoneLiveAudioSource::MicrophoneLiveAudioSource(QString sourceName, std::unique_ptr<AudioCapture> capture)
    : m_sourceName(std::move(sourceName)), m_capture(std::move(capture))
{
}

MicrophoneLiveAudioSource::~MicrophoneLiveAudioSource()
{
    stop();
}

std::unique_ptr<LiveAudioSource> MicrophoneLiveAudioSource::forChosenDevice()
{
    const DeviceSelectionResult selection = AudioInputManager::shared().getDeviceForRecording();
    // Without a usable device the server's default source is tried; its absence fails the start.
    const QString sourceName = selection.device ? selection.device->id : QString();
    VLOG_INFO(QStringLiteral("[TencentRealtimeV2] live audio from source \"%1\"").arg(sourceName));
    return std::make_unique<MicrophoneLiveAudioSource>(sourceName, AudioCapture::createDefault());
}

std::optional<Error> MicrophoneLiveAudioSource::start(Handlers handlers)
{
    Error error;
    const std::optional<AudioFormat> input = m_capture->open(m_sourceName, &error);
    if (!input)
        return error;
    const AudioFormat output{.sampleRateHz = SampleRateHz, .channelCount = 1, .sampleFormat = SampleFormat::Int16};
    m_resampler = Resampler::create(*input, output, &error);
    if (!m_resampler) {
        VLOG_ERROR(QStringLiteral("[TencentRealtimeV2] no converter from %1: %2")
                       .arg(AudioCapture::formatDescription(*input), error.description));
        return TencentRealtimeV2Error::invalidConfiguration(QStringLiteral("无法创建音频格式转换器")).toError();
    }
    Resampler* resampler = m_resampler.get();
    return m_capture->start([resampler, handlers = std::move(handlers)](const AudioBuffer& buffer) {
        QByteArray pcm;
        Error conversionError;
        if (!resampler->convert(buffer.samples, buffer.frameCount, pcm, &conversionError))
            handlers.onError(TencentRealtimeV2Error::invalidResponse(QStringLiteral("PCM 转换失败: ")
                                                                     + conversionError.localizedDescription())
                                 .toError());
        else if (!pcm.isEmpty())
            handlers.onPcm(pcm);
    });
}

void MicrophoneLiveAudioSource::stop()
{
    m_capture->stop();
    m_resampler.reset();
}
