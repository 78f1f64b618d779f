/*
 * Captures a microphone, converts its buffers to mono 16-bit PCM at SampleRateHz and passes them
 * to the caller's handlers. Opening, starting and stopping run on one serial audio queue, while
 * the device choice and the `started` report run on the main thread. The queued work shares a Core
 * rather than the source object, so the source can be destroyed while work is still under way. A
 * generation number in the Core, raised by each start() and stop(), tells older work to give up.
 */
#include "MicrophoneLiveAudioSource.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"
#include "base/Dispatch.h"
#include "base/SerialQueue.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/Resampler.h"
#include "services/AudioInputManager.h"
#include "services/DeviceSwitchNotice.h"
#include "services/ToastPresenter.h"
#include "util/Logger.h"

#include <atomic>

namespace {

// Where every live source waits for the sound server.
SerialQueue& audioQueue()
{
    static SerialQueue* const queue = new SerialQueue(QStringLiteral("vorlin.live-audio")); // kept for the process
    return *queue;
}

} // namespace

struct MicrophoneLiveAudioSource::Core {
    std::unique_ptr<AudioCapture> capture;
    std::unique_ptr<Resampler> resampler; // used on the capture thread while it runs
    // Changes on the main thread at every start and stop: work of an older start gives up.
    std::atomic<quint64> generation = 0;

    // Audio thread.
    std::optional<Error> begin(const QString& sourceName, const Handlers& handlers)
    {
        Error error;
        // The device dictates the input format, so the converter can be made only after the open.
        // Capture starts last, because its callback needs the converter.
        const std::optional<AudioFormat> input = capture->open(sourceName, &error);
        if (!input)
            return error;
        const AudioFormat output{.sampleRateHz = SampleRateHz, .channelCount = 1, .sampleFormat = SampleFormat::Int16};
        resampler = Resampler::create(*input, output, &error);
        if (!resampler) {
            VLOG_ERROR(QStringLiteral("[TencentRealtimeV2] no converter from ") + AudioCapture::formatDescription(*input)
                       + QStringLiteral(": ") + error.description);
            return TencentRealtimeV2Error::invalidConfiguration(QStringLiteral("无法创建音频格式转换器")).toError();
        }
        // The callback holds a raw pointer, valid until end() resets the resampler.
        Resampler* converter = resampler.get();
        return capture->start([converter, handlers](const AudioBuffer& buffer) {
            QByteArray pcm;
            Error conversionError;
            // A conversion can succeed and still yield no bytes; such a buffer is skipped, which
            // keeps the promise that onPcm is never given empty data.
            if (!converter->convert(buffer.samples, buffer.frameCount, pcm, &conversionError))
                handlers.onError(TencentRealtimeV2Error::invalidResponse(QStringLiteral("PCM 转换失败: ")
                                                                         + conversionError.localizedDescription())
                                     .toError());
            else if (!pcm.isEmpty())
                handlers.onPcm(pcm);
        });
    }

    void end()
    {
        // The capture is stopped before the converter is freed, since its callback uses the
        // converter. This also runs when no start came before it or the start failed; the
        // resampler may then be null, and resetting it does nothing.
        capture->stop();
        resampler.reset();
    }
};

MicrophoneLiveAudioSource::MicrophoneLiveAudioSource(QString sourceName, std::unique_ptr<AudioCapture> capture)
    : m_sourceName(std::move(sourceName)), m_core(std::make_shared<Core>())
{
    m_core->capture = std::move(capture);
}

MicrophoneLiveAudioSource::MicrophoneLiveAudioSource(std::function<AudioInputManager&()> inputManager,
                                                     std::unique_ptr<AudioCapture> capture)
    : m_inputManager(std::move(inputManager)), m_core(std::make_shared<Core>())
{
    m_core->capture = std::move(capture);
}

MicrophoneLiveAudioSource::~MicrophoneLiveAudioSource()
{
    // Returns without waiting: the queued end() holds its own reference to the Core, which keeps
    // the capture alive until it has been stopped.
    stop();
}

std::unique_ptr<LiveAudioSource> MicrophoneLiveAudioSource::forChosenDevice()
{
    return std::make_unique<MicrophoneLiveAudioSource>([]() -> AudioInputManager& { return AudioInputManager::shared(); },
                                                       AudioCapture::createDefault());
}

void MicrophoneLiveAudioSource::start(Handlers handlers, StartCompletion started)
{
    const std::shared_ptr<Core> core = m_core;
    // For example, a first start() takes 1, stop() makes it 2 and the next start() takes 3; a step
    // left over from the first start compares 1 with 3 and returns.
    const quint64 generation = ++core->generation;
    const auto current = [core, generation] { return core->generation == generation; };
    // Opens the source on the audio thread, then reports on the main thread.
    auto begin = [current, core, handlers = std::move(handlers), started = std::move(started)](const QString& name) {
        audioQueue().async([current, core, handlers, started, name] {
            if (!current())
                return;
            // A stop() arriving after the check above does not interrupt this, but its end() is
            // queued behind it and shuts the capture down again.
            const std::optional<Error> error = core->begin(name, handlers);
            Dispatch::mainAsync([current, started, error] {
                // Checked once more on the main thread, where stop() also runs, so `started` is
                // not called after a stop().
                if (current())
                    started(error);
            });
        });
    };
    // A fixed source name needs no device list, so it goes straight to the audio queue.
    if (m_sourceName)
        return begin(*m_sourceName);

    // Without a fixed name the start takes three hops: the devices are listed on the audio queue,
    // where waiting does not block the main thread; the choice and its notice are made on the main
    // thread; then begin() returns to the audio queue to open the source. The generation is
    // checked at each hop.
    audioQueue().async([current, inputManager = m_inputManager, begin = std::move(begin)] {
        if (!current())
            return;
        AudioInputManager& manager = inputManager();
        const QList<AudioInputDevice> devices = manager.enumerateInputDevices();
        Dispatch::mainAsync([current, &manager, devices, begin] {
            if (!current())
                return;
            const DeviceSelectionResult selection = manager.getDeviceForRecording(devices);
            announceDeviceSwitch(selection, QStringLiteral("[TencentRealtimeV2]"), ToastPresenter::application());
            // Without a usable device the server's default source is tried; its absence fails the start.
            const QString name = selection.device ? selection.device->id : QString();
            VLOG_INFO(QStringLiteral("[TencentRealtimeV2] live audio from source \"") + name + QLatin1Char('"'));
            begin(name);
        });
    });
}

void MicrophoneLiveAudioSource::stop()
{
    // Raised before end() is queued, so start steps still waiting in either queue see the change
    // and give up instead of opening the source after the stop.
    ++m_core->generation;
    audioQueue().async([core = m_core] { core->end(); });
}
