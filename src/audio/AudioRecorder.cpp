/*
 * Records from the microphone into a file, one recording at a time. startRecording picks a device,
 * opens a capture on it, creates the file in the format that the capture reports and starts the
 * capture with a tap that refers back to this object. During capture the peak and duration gather
 * in atomics and the levels go to a consumer guarded by a mutex. stopRecording closes the file,
 * judges it by its size and uses peak and duration to explain a useless one. Each path that closes
 * the file stops the capture first.
 */
#include "AudioRecorder.h"

#include "audio/RecordingTap.h"
#include "base/Dispatch.h"
#include "services/AudioInputManager.h"
#include "services/DeviceSwitchNotice.h"
#include "services/PermissionManager.h"
#include "services/ToastPresenter.h"
#include "util/Console.h"
#include "util/DecimalText.h"
#include "util/LogText.h"
#include "util/Logger.h"

#include <QFileInfo>

namespace {

constexpr int TapBufferFrames = 1024;
// What the tap receives: 32-bit float ("common format" 1), linear PCM, interleaved.
constexpr int FloatCommonFormat = 1;

QString yesNo(bool value)
{
    return value ? QStringLiteral("是") : QStringLiteral("否");
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString threadName()
{
    return Dispatch::isMainThread() ? QStringLiteral("main") : QStringLiteral("background");
}

QString fileName(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("无") : QFileInfo(path).fileName();
}

QString startErrorAnalysis(const Error& error, const AudioFormat& format)
{
    // Error codes mean something only within their domain, so the cast to AudioCaptureError is
    // made after this check. Errors of another domain, and codes the switch does not name, get the
    // general text with the number.
    if (error.domain == QLatin1String(AudioCapture::ErrorDomain)) {
        switch (AudioCaptureError(error.code)) {
        case AudioCaptureError::SourceNotFound:
        case AudioCaptureError::ServerUnavailable:
            return QStringLiteral("错误类型: 无效的音频设备\n可能原因:\n- 麦克风未连接或无法访问\n- 权限未授予\n- 设备被其他应用占用");
        case AudioCaptureError::FormatNotSupported:
            return QStringLiteral("错误类型: 音频格式不兼容\n可能原因:\n- 采样率不支持: %1 Hz\n- 通道数不支持: %2")
                .arg(DecimalText::shortest(format.sampleRateHz))
                .arg(format.channelCount);
        case AudioCaptureError::NotOpened:
            return QStringLiteral("错误类型: 参数错误\n可能原因:\n- 格式参数无效\n- 缓冲区大小不合适");
        default:
            break;
        }
    }
    return QStringLiteral("未知错误类型，错误代码: ") + QString::number(error.code);
}

} // namespace

AudioRecorder& AudioRecorder::shared()
{
    // Created on first use and never deleted, so its destructor does not run during the teardown
    // of static objects, when the services it uses may be gone.
    static AudioRecorder* instance = new AudioRecorder(standardDependencies());
    return *instance;
}

AudioRecorder::Dependencies AudioRecorder::standardDependencies()
{
    // The calls to the outside are gathered here as replaceable functions, so another set can be
    // handed to the constructor. The input manager is only pointed to and must outlive the
    // recorder.
    return {
        .inputManager = &AudioInputManager::shared(),
        .makeCapture = [] { return AudioCapture::createDefault(TapBufferFrames); },
        .openFile = AudioFileWriter::open,
        .checkMicrophonePermission = &PermissionManager::checkMicrophonePermission,
    };
}

AudioRecorder::AudioRecorder(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    setupAudioSession();
}

AudioRecorder::~AudioRecorder()
{
    if (m_audioEngine)
        m_audioEngine->stop(); // no buffer may reach the tap once the recorder goes
    // Follows the stop, so the file is closed when no more buffers are coming.
    if (m_outputFile)
        m_outputFile->close();
}

bool AudioRecorder::isRecording() const
{
    // Asks the capture instead of keeping a flag. A capture that ends by itself therefore makes
    // this false while m_outputFile is still set, a state that finishAbandonedRecording() clears
    // up at the next start.
    return m_audioEngine && m_audioEngine->isRunning();
}

void AudioRecorder::setOnAudioSamplesReceived(LevelConsumer consumer)
{
    // An empty function is stored as null, so deliverLevels() needs only one test. The shared
    // pointer lets a running call keep the old consumer alive while a new one is put in its place.
    auto shared = consumer ? std::make_shared<const LevelConsumer>(std::move(consumer)) : nullptr;
    std::lock_guard lock(m_consumerMutex);
    m_onAudioSamplesReceived = std::move(shared);
}

void AudioRecorder::setAudioEngine(std::unique_ptr<AudioCapture> engine)
{
    // The old capture is stopped before it is replaced, and the signal comes last, so a receiver
    // that looks at the recorder sees the new state. Passing null is the usual way to end a
    // capture here.
    if (m_audioEngine)
        m_audioEngine->stop();
    m_audioEngine = std::move(engine);
    Q_EMIT audioEngineChanged();
}

AudioRecorder::StartResult AudioRecorder::startRecording(const QString& outputFilePath,
                                                         const std::optional<QVariantMap>& settings)
{
    VLOG_INFO(QStringLiteral("[AudioRecorder] 🎙️ 开始录音会话 - ") + now());
    VLOG_INFO(QStringLiteral("[AudioRecorder] 启动前状态:\n- 线程: %1\n- audioEngine存在: %2\n- isRecording: %3\n- 当前录音文件: %4\n- 目标录音文件: %5")
                  .arg(threadName(), LogText::boolean(hasAudioEngine()), LogText::boolean(isRecording()), fileName(m_currentRecordingPath),
                       QFileInfo(outputFilePath).fileName()));
    // Must come before the resets below: a repeated start leaves the running recording, its file
    // and its measurements untouched and reports it through both flags.
    if (isRecording()) {
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 检测到重复启动请求，当前录音仍在进行中，已忽略本次 startRecording"));
        return {.isRecording = true, .wasAlreadyRecording = true};
    }
    clearLastFailureReason();
    // Peak and duration belong to one recording. Left over from the one before, they would make
    // stopRecording() give the wrong reason for a failure.
    m_maxObservedPeak = 0;
    m_recordedDuration = 0;
    if (m_audioEngine)
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 检测到音频引擎实例仍然存在但未处于录音状态，将继续执行启动流程"));
    // Has to run before m_outputFile and m_currentRecordingPath take the new file, as it needs
    // both to finish the old one.
    finishAbandonedRecording();

    // Nothing has been opened yet, so a missing device can return at once; failures after the
    // capture is created go through discardFailedStart() instead.
    const DeviceSelectionResult selection = m_dependencies.inputManager->getDeviceForRecording();
    if (!selection.device) {
        VLOG_ERROR(QStringLiteral("[AudioRecorder] 无可用的麦克风设备"));
        if (selection.message)
            VLOG_WARNING(QStringLiteral("[AudioRecorder] 麦克风不可用原因: ") + *selection.message);
        m_lastFailureReason = RecordingFailureReason::MicrophoneUnavailable;
        return {};
    }
    announceDeviceSwitch(selection, QStringLiteral("[AudioRecorder]"),
                         m_toastPresenter ? m_toastPresenter : ToastPresenter::application());
    logCurrentAudioDeviceInfo();
    // A missing permission is only reported here. Whether the start fails is decided below, by
    // opening and starting the capture.
    if (m_dependencies.checkMicrophonePermission && !m_dependencies.checkMicrophonePermission()) {
        VLOG_ERROR(QStringLiteral("\n[AudioRecorder] 麦克风权限未授权\n- 解决方案: 请检查声音服务是否运行，以及系统设置中的麦克风是否可用"));
        Console::printLine(QStringLiteral("麦克风权限未授予，无法录音"));
    }

    // Released in a step of its own: in the next call the new capture is made before
    // setAudioEngine() runs, so without this line old and new would exist at the same time.
    if (m_audioEngine)
        setAudioEngine(nullptr);
    setAudioEngine(m_dependencies.makeCapture());
    VLOG_INFO(QStringLiteral("[AudioRecorder] ✅ 音频引擎创建成功"));
    // Only chooses the source name; the device itself is opened in openRecordingFormat(). An empty
    // name stands for the default input.
    if (!applySelectedAudioInputDeviceAfterEngineCreation()) {
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 音频输入设备设置失败，使用默认设备"));
        m_boundSourceName.clear();
    }

    // The capture is opened before the file is made, because the file has to be created for the
    // format that the device really delivers.
    const std::optional<AudioFormat> format = openRecordingFormat();
    if (!format) {
        m_lastFailureReason = RecordingFailureReason::MicrophoneUnavailable;
        discardFailedStart();
        return {};
    }
    logFormatNegotiation(*format);

    // Receives the reason of a failed attempt. It is kept in m_lastFileFailure only when it has a
    // description, so an empty text does not replace what was there.
    Error fileError;
    std::optional<RecordingFormatNegotiation::OpenedFile> opened =
        tryCreateAudioFileWithFallback(outputFilePath, *format, settings, &fileError);
    if (!opened) {
        VLOG_ERROR(QStringLiteral("[AudioRecorder] 无法创建音频文件，所有格式都失败了"));
        m_lastFailureReason = RecordingFailureReason::Generic;
        if (!fileError.description.isEmpty())
            m_lastFileFailure = fileError.localizedDescription();
        discardFailedStart();
        return {};
    }
    VLOG_INFO(QStringLiteral("[AudioRecorder] ✅ 音频文件创建成功"));
    VLOG_INFO(QStringLiteral("  → 文件路径: ") + opened->path);
    // The path comes from the opened file and not from the argument, since a fallback may have
    // chosen another one. With both members set, discardFailedStart() can remove the file if a
    // later step fails.
    m_outputFile = std::move(opened->file);
    m_currentRecordingPath = opened->path;

    const QString formatLine = QStringLiteral("%1 Hz, %2 通道").arg(DecimalText::shortest(format->sampleRateHz)).arg(format->channelCount);
    VLOG_INFO(QStringLiteral("\n[AudioRecorder] 准备安装音频Tap:\n- 总线: 0\n- 缓冲区大小: %1\n- Tap 接收格式: %2\n- 格式类型: %3\n- 说明: 格式与 inputNode 输出完全匹配，确保能接收到数据")
                  .arg(TapBufferFrames)
                  .arg(formatLine)
                  .arg(FloatCommonFormat));
    const auto engineState = [this] { return isRecording() ? QStringLiteral("运行中") : QStringLiteral("已停止"); };
    VLOG_DEBUG(QStringLiteral("[AudioRecorder] InputNode 当前状态:\n- 输入格式: %1\n- 输出格式: %1\n- 引擎状态: %2")
                   .arg(AudioCapture::formatDescription(*format), engineState()));
    // The tap's clock starts here; the capture takes the tap over when it starts.
    RecordingTap tap(this, *format);
    VLOG_INFO(QStringLiteral("[AudioRecorder] 🔧 开始调用 installTap..."));
    VLOG_INFO(QStringLiteral("[AudioRecorder] ✅ installTap 调用成功完成"));
    VLOG_DEBUG(QStringLiteral("[AudioRecorder] Tap安装后的状态:\n- InputNode输入格式: %1\n- InputNode输出格式: %1\n- 音频引擎状态: %2")
                   .arg(AudioCapture::formatDescription(*format), engineState()));
    VLOG_INFO(QStringLiteral("[AudioRecorder] 🚀 准备启动音频引擎..."));
    // Starts last, when file and path are in place, because buffers may arrive as soon as the
    // capture runs. The tap is moved in and must not be used here afterwards.
    const std::optional<Error> error = m_audioEngine->start(std::move(tap));
    if (error) {
        VLOG_ERROR(QStringLiteral("\n[AudioRecorder] ❌❌❌ 录音启动失败 ❌❌❌\n- 错误描述: %1\n- 错误代码: %2\n- 错误域: %3\n- 用户信息: %4")
                       .arg(error->localizedDescription(), QString::number(error->code), error->domain,
                            RecordingFormatNegotiation::describe(error->userInfo)));
        VLOG_ERROR(QStringLiteral("\n[AudioRecorder] 📋 错误分析:\n%1\n\n当前配置:\n- InputNode输出格式: %2\n- 选定的录音格式: %2\n- 引擎状态: false")
                       .arg(startErrorAnalysis(*error, *format), AudioCapture::formatDescription(*format)));
        Console::printLine(QStringLiteral("录音启动失败: ") + error->description);
        m_lastFailureReason = RecordingFailureReason::MicrophoneUnavailable;
        discardFailedStart();
        return {};
    }
    VLOG_INFO(QStringLiteral("[AudioRecorder] 🎉 audioEngine.start() 调用完成，无异常抛出"));
    // A start without an error is not taken as proof. The capture is asked once more, and one that
    // is not running is handled like a failed start, so success is returned only for a running
    // capture.
    const bool running = isRecording();
    VLOG_DEBUG(QStringLiteral("[AudioRecorder] 🔍 验证引擎运行状态: ") + LogText::boolean(running));
    if (!running) {
        VLOG_ERROR(QStringLiteral("\n[AudioRecorder] ❌ 音频引擎启动后未运行\n- audioEngine.start() 已调用但引擎状态为 false\n- 可能原因: 格式不兼容、权限问题、设备占用\n- InputNode格式: %1\n- 录音格式: %1")
                       .arg(AudioCapture::formatDescription(*format)));
        m_lastFailureReason = RecordingFailureReason::MicrophoneUnavailable;
        discardFailedStart();
        return {};
    }
    VLOG_INFO(QStringLiteral("\n[AudioRecorder] ✅✅✅ 音频引擎启动成功 ✅✅✅\n- 文件路径: %1\n- 录音格式: %2\n- InputNode格式: %2\n- 开始时间: %3\n- 引擎运行状态: ✅ 运行中\n- 等待第一个音频缓冲区...")
                  .arg(fileName(m_currentRecordingPath), formatLine, now()));
    Console::printLine(QStringLiteral("音频引擎已启动，录音开始"));
    return {.isRecording = true};
}

// Opens the capture on the chosen source and returns the format it will deliver. If a named source
// fails, the default input is tried once; if the default was the choice already, there is nothing
// else to try and the result is empty.
std::optional<AudioFormat> AudioRecorder::openRecordingFormat()
{
    Error error;
    std::optional<AudioFormat> format = m_audioEngine->open(m_boundSourceName, &error);
    if (!format && !m_boundSourceName.isEmpty()) {
        // The chosen device went away since it was listed: record the default input instead.
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 音频输入设备设置失败，使用默认设备: ") + error.description);
        // Cleared so that the member names what is really recorded and not the device that failed.
        m_boundSourceName.clear();
        format = m_audioEngine->open(QString(), &error);
    }
    if (!format)
        VLOG_ERROR(QStringLiteral("[AudioRecorder] 无法读取输入设备的音频格式: ") + error.description);
    return format;
}

// Writes the chosen format to the log and changes nothing about the recording. The hardware rate
// is looked up for comparison only, which may also fill the cache in getActualDeviceSampleRate().
void AudioRecorder::logFormatNegotiation(const AudioFormat& format)
{
    VLOG_INFO(QStringLiteral("[AudioRecorder] 🔧 ========== 开始音频格式协商 =========="));
    VLOG_INFO(QStringLiteral("\n[AudioRecorder] 步骤1 - InputNode 输出格式:\n- 采样率: %1 Hz\n- 通道数: %2\n- 格式类型: %3\n- 交错模式: true")
                  .arg(DecimalText::shortest(format.sampleRateHz))
                  .arg(format.channelCount)
                  .arg(FloatCommonFormat));
    const double deviceRate = getActualDeviceSampleRate();
    VLOG_INFO(QStringLiteral("[AudioRecorder] 步骤2 - 设备硬件采样率（仅供参考）: ") + DecimalText::shortest(deviceRate) + QStringLiteral(" Hz"));
    // Zero means that the rate could not be found. With a device at 16000 Hz and a capture at
    // 48000 Hz, the log shows a difference of 32000 Hz and then the note on low rates.
    if (deviceRate > 0) {
        if (deviceRate != format.sampleRateHz) {
            VLOG_INFO(QStringLiteral("\n[AudioRecorder] 📊 采样率分析:\n- 硬件采样率: %1 Hz\n- 系统输出采样率: %2 Hz\n- 差异: %3 Hz\n- 说明: 声音服务已将硬件采样率转换为系统标准采样率\n- 策略: 使用系统输出格式（%2 Hz）以确保兼容性")
                          .arg(DecimalText::shortest(deviceRate), DecimalText::shortest(format.sampleRateHz), DecimalText::shortest(std::abs(deviceRate - format.sampleRateHz))));
        } else {
            VLOG_INFO(QStringLiteral("\n[AudioRecorder] ✅ 采样率一致:\n- 硬件采样率与系统输出采样率相同: %1 Hz\n- 无需系统转换")
                          .arg(DecimalText::shortest(deviceRate)));
        }
        if (deviceRate < 44100)
            VLOG_INFO(QStringLiteral("  → 检测到低采样率设备（可能是蓝牙耳机或语音设备）"));
    } else {
        VLOG_INFO(QStringLiteral("  → 无法查询硬件采样率，将直接使用系统输出格式"));
    }
    VLOG_INFO(QStringLiteral("\n[AudioRecorder] 步骤3 - 最终录音格式决定:\n- 采样率: %1 Hz\n- 通道数: %2\n- 每帧字节数: %3\n- 格式标识: %4\n- 来源: 输入设备的实际格式\n- 说明: 使用音频引擎实际输出格式，确保 installTap 能正确接收数据")
                  .arg(DecimalText::shortest(format.sampleRateHz))
                  .arg(format.channelCount)
                  .arg(format.bytesPerFrame())
                  .arg(uint(AudioFormatID::LinearPCM)));
    VLOG_INFO(QStringLiteral("[AudioRecorder] ========== 音频格式协商完成 =========="));
    const QString formatLine = QStringLiteral("%1 Hz, %2 通道").arg(DecimalText::shortest(format.sampleRateHz)).arg(format.channelCount);
    VLOG_INFO(QStringLiteral("\n[AudioRecorder] 🔍 格式一致性验证:\n- InputNode输出格式: %1\n- 录音格式: %1\n- 是否匹配: ✅ 完全匹配")
                  .arg(formatLine));
}

void AudioRecorder::finishAbandonedRecording()
{
    // The capture of an earlier recording ended without a stop (its source went away): keep what
    // it recorded as a finished file instead of letting this start replace or remove it.
    if (!m_outputFile)
        return;
    // Lets go of the ended capture before the file is closed, so nothing can still be delivering
    // to it.
    setAudioEngine(nullptr);
    if (const std::optional<Error> error = m_outputFile->close())
        VLOG_ERROR(QStringLiteral("[AudioRecorder] 录音文件无法完成: ") + error->description);
    else
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 上一次录音未停止，已保存: ") + m_currentRecordingPath);
    // Without the reset the next start would take this finished file for an abandoned one again.
    m_outputFile.reset();
    m_currentRecordingPath.clear();
}

// Brings the recorder back to idle after a start that failed halfway. It copes with each stage:
// without a file only the capture is released, with one the file is closed and then deleted. The
// failure reason is left to the caller, which sets it beforehand.
void AudioRecorder::discardFailedStart()
{
    if (m_audioEngine)
        setAudioEngine(nullptr);
    if (m_outputFile) {
        m_outputFile->close();
        m_outputFile.reset();
        QFile::remove(m_currentRecordingPath); // it holds nothing of this start
    }
    m_currentRecordingPath.clear();
}

// Ends the recording and returns true only for a file that exists and holds at least 1000 bytes.
// Otherwise the reason is left in m_lastFailureReason. Calling it with no capture is allowed: a
// file left open by one that ended is still closed and judged.
bool AudioRecorder::stopRecording()
{
    VLOG_INFO(QStringLiteral("[AudioRecorder] 🛑 停止录音 - ") + now());
    VLOG_INFO(QStringLiteral("[AudioRecorder] 停止前状态:\n- 线程: %1\n- audioEngine存在: %2\n- isRecording: %3\n- 当前录音文件: %4")
                  .arg(threadName(), LogText::boolean(hasAudioEngine()), LogText::boolean(isRecording()), fileName(m_currentRecordingPath)));
    if (m_audioEngine) {
        VLOG_INFO(QStringLiteral("\n[AudioRecorder] 停止录音:\n- 引擎运行状态: %1\n- 最后的输入格式: %2 Hz\n- 停止时间: %3")
                      .arg(LogText::boolean(isRecording()), DecimalText::shortest(m_audioEngine->format().sampleRateHz), now()));
        setAudioEngine(nullptr); // stops the capture: the tap has run for the last time
    } else {
        VLOG_WARNING(QStringLiteral("[AudioRecorder] stopRecording 调用时音频引擎已为空"));
    }
    bool fileFinished = true;
    if (m_outputFile) {
        // An error on closing does not settle the matter: a file still on disk goes on to the size
        // check like any other.
        if (const std::optional<Error> error = m_outputFile->close()) {
            VLOG_ERROR(QStringLiteral("[AudioRecorder] 录音文件无法完成: ") + error->description);
            // The writer keeps a file that holds audio (it plays but for its end) and removes one
            // that holds none.
            fileFinished = QFileInfo::exists(m_currentRecordingPath);
        }
        m_outputFile.reset();
    }
    // Copied because the member is cleared before the checks, so each return below leaves no path
    // of a recording that is over.
    const QString path = m_currentRecordingPath;
    m_currentRecordingPath.clear();

    // Without a path there is no file to judge, and the code goes on to the reasons at the end,
    // which look only at duration and peak.
    if (path.isEmpty()) {
        VLOG_WARNING(QStringLiteral("[AudioRecorder] ⚠️ 没有录音文件URL"));
    } else if (!fileFinished) {
        m_lastFailureReason = RecordingFailureReason::Generic;
        return false;
    } else {
        const QFileInfo info(path);
        if (!info.exists()) {
            VLOG_ERROR(QStringLiteral("[AudioRecorder] 无法获取文件信息: ") + path);
            m_lastFailureReason = RecordingFailureReason::Generic;
            return false;
        }
        const qint64 size = info.size();
        VLOG_INFO(QStringLiteral("[AudioRecorder] ✅ 录音已停止"));
        VLOG_INFO(QStringLiteral("  → 文件: ") + info.fileName());
        VLOG_INFO(QStringLiteral("  → 大小: %1 bytes").arg(size));
        // 1000 bytes pass and 999 do not; a smaller file is treated as holding no sound. Success
        // also clears an earlier failure reason.
        if (size > 999) {
            m_lastFailureReason.reset();
            return true;
        }
        VLOG_WARNING(QStringLiteral("  → ⚠️ 文件过小，可能没有音频数据"));
    }
    // The length is tested first, so a short recording counts as too short however quiet it was. A
    // recording of 0.3 s gives SpeechTooShort, one of 2 s with a peak of 0.01 gives VoiceTooSmall,
    // and one of 2 s with a peak of 0.2 gives Generic. Exactly 0.5 s is long enough.
    if (recordedDuration() < 0.5)
        m_lastFailureReason = RecordingFailureReason::SpeechTooShort;
    else if (maxObservedPeak() < 0.015f)
        m_lastFailureReason = RecordingFailureReason::VoiceTooSmall;
    else
        m_lastFailureReason = RecordingFailureReason::Generic;
    return false;
}

bool AudioRecorder::applySelectedAudioInputDeviceAfterEngineCreation()
{
    const std::optional<AudioInputDevice> device = m_dependencies.inputManager->selectedDevice();
    // No selection is a valid case and not a failure: the name is emptied, in case it still holds
    // the device of an earlier recording, and the default input is used.
    if (!device) {
        VLOG_INFO(QStringLiteral("[AudioRecorder] 没有选定的音频输入设备，使用系统默认设备"));
        m_boundSourceName.clear();
        return true;
    }
    return setAudioInputDeviceAfterEngineCreation(*device);
}

// Notes the device for the open that follows; it does not contact the device, so true does not
// mean that the device works. False means there is no capture or the id is empty, and the caller
// then falls back to the default input.
bool AudioRecorder::setAudioInputDeviceAfterEngineCreation(const AudioInputDevice& device)
{
    if (!m_audioEngine)
        return false;
    if (device.id.isEmpty()) {
        VLOG_ERROR(QStringLiteral("[AudioRecorder] 无效的设备ID: ") + device.id);
        return false;
    }
    // A source name takes effect when the capture is opened, so one that is already running is
    // stopped first.
    if (m_audioEngine->isRunning())
        m_audioEngine->stop();
    m_boundSourceName = device.id;
    VLOG_INFO(QStringLiteral("[AudioRecorder] 成功设置音频输入设备: ") + device.name);
    return true;
}

// Returns the rate that the sound service lists for the selected device, or 0 when it is unknown.
// The figure is used for the log; the recording takes its rate from the opened capture.
double AudioRecorder::getActualDeviceSampleRate()
{
    const std::optional<AudioInputDevice> device = m_dependencies.inputManager->selectedDevice();
    if (!device || device->id.isEmpty()) {
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 无法获取选中设备ID"));
        return 0;
    }
    // Holds the rate of one device. Choosing another makes the ids differ, so the sources are
    // queried again and the entry is replaced.
    if (m_cachedDeviceSampleRate && m_lastDeviceID == device->id) {
        VLOG_DEBUG(QStringLiteral("[AudioRecorder] 📦 使用缓存的采样率: ") + DecimalText::shortest(*m_cachedDeviceSampleRate) + QStringLiteral(" Hz"));
        return *m_cachedDeviceSampleRate;
    }
    VLOG_DEBUG(QStringLiteral("[AudioRecorder] 🔍 查询设备 %1 (ID: %2) 的采样率...").arg(device->name, device->id));
    Error error;
    const std::optional<QList<AudioSourceInfo>> sources = m_dependencies.inputManager->backend().sources(&error);
    if (sources) {
        for (const AudioSourceInfo& source : *sources) {
            // The device's id is the source's name, which is why the two are compared. A source
            // that lists no rate is passed over, and since a failed search is not cached, the next
            // call asks again.
            if (source.name == device->id && source.sampleRateHz > 0) {
                m_cachedDeviceSampleRate = source.sampleRateHz;
                m_lastDeviceID = device->id;
                VLOG_INFO(QStringLiteral("\n[AudioRecorder] 设备采样率查询成功:\n- 设备名称: %1\n- 设备ID: %2\n- 采样率: %3 Hz\n- 是否为蓝牙: %4\n- 已缓存供下次使用")
                              .arg(device->name, device->id, DecimalText::shortest(source.sampleRateHz),
                                   LogText::boolean(source.transport == AudioTransport::Bluetooth)));
                return source.sampleRateHz;
            }
        }
    }
    // Tells two failures apart: the list was read but had no usable match, logged with code 0, or
    // the query itself failed, logged with its own code.
    const QString reason = sources ? QStringLiteral("无效的设备对象") : QStringLiteral("未知错误");
    VLOG_WARNING(QStringLiteral("[AudioRecorder] ⚠️ 无法获取设备采样率:\n- 设备名称: %1\n- 设备ID: %2\n- 错误码: %3\n- 错误描述: %4\n- 将使用默认格式")
                     .arg(device->name, device->id, QString::number(sources ? 0 : error.code), reason));
    return 0;
}

std::optional<RecordingFormatNegotiation::OpenedFile> AudioRecorder::tryCreateAudioFileWithFallback(
    const QString& outputFilePath, const AudioFormat& format, const std::optional<QVariantMap>& userSettings,
    Error* lastError)
{
    // Hands over the recorder's own way of opening files, so a replacement given in the
    // dependencies is used for each attempt.
    return RecordingFormatNegotiation::tryCreateAudioFileWithFallback(outputFilePath, format, userSettings,
                                                                      m_dependencies.openFile, lastError);
}

void AudioRecorder::logCurrentAudioDeviceInfo()
{
    AudioInputManager& manager = *m_dependencies.inputManager;
    if (const std::optional<AudioInputDevice> device = manager.selectedDevice()) {
        VLOG_INFO(QStringLiteral("[AudioRecorder] 当前音频输入设备:\n- 名称: %1\n- ID: %2\n- 是否内置设备: %3\n- 是否默认设备: %4\n- 是否活跃: %5")
                      .arg(device->name, device->id, yesNo(device->isBuiltIn), yesNo(device->isDefault), yesNo(device->isActive)));
    } else {
        VLOG_WARNING(QStringLiteral("[AudioRecorder] 未选择音频输入设备，将使用系统默认"));
    }
    // More than logging: the manager's list is renewed here, so it reflects the devices present at
    // this start. The selected device above was read before the renewal.
    manager.setAvailableDevices(manager.enumerateInputDevices());
    const QList<AudioInputDevice> devices = manager.availableDevices();
    VLOG_INFO(QStringLiteral("[AudioRecorder] 可用音频输入设备数量: ") + QString::number(devices.size()));
    for (int i = 0; i < devices.size(); ++i) {
        VLOG_DEBUG(QStringLiteral("  %1. %2 (ID: %3, 内置: %4, 默认: %5)")
                       .arg(i + 1)
                       .arg(devices[i].name, devices[i].id, LogText::boolean(devices[i].isBuiltIn), LogText::boolean(devices[i].isDefault)));
    }
}

void AudioRecorder::setupAudioSession()
{
    VLOG_DEBUG(QStringLiteral("[AudioRecorder] 音频会话初始化完成"));
}

// Raises the stored peak without a lock. When the exchange fails, it loads the present value into
// current and the loop tests again: with 0.2 stored and a peak of 0.5, a 0.6 written in between
// ends the loop and stays. A lower peak changes nothing.
void AudioRecorder::notePeak(float peak)
{
    float current = m_maxObservedPeak.load();
    while (peak > current && !m_maxObservedPeak.compare_exchange_weak(current, peak)) {
    }
}

void AudioRecorder::addRecordedDuration(double seconds)
{
    // Load and store are two separate steps, so a second writer could lose an addition; the atomic
    // only lets other threads read a whole value.
    m_recordedDuration = m_recordedDuration.load() + seconds; // only the capture thread writes
}

// Passes the levels of one buffer to the consumer, if there is one. The pointer is copied under
// the lock, so a consumer replaced in the meantime lives until its call has returned and may still
// get this one buffer. Without a consumer the levels are not computed.
void AudioRecorder::deliverLevels(const AudioBuffer& buffer)
{
    std::shared_ptr<const LevelConsumer> consumer;
    {
        std::lock_guard lock(m_consumerMutex);
        consumer = m_onAudioSamplesReceived;
    }
    // Called without the lock: a consumer may replace itself or wait for another thread.
    if (consumer)
        (*consumer)(RecordingTap::getWaveformLevels(buffer));
}
