/*
 * Takes a finished recording through one recognition and ends it at the result chain, a failure
 * toast or a quiet close of the overlay. processRecordingAndRecognize finds the file,
 * processAudioData checks its size and chooses the recogniser, and the completions of both
 * recognisers meet in finish. Starting a recognition advances the shared generation and its
 * completion carries that number, so a later advance, by cancel or by a newer dictation, makes the
 * answer stale. m_isRecognizing and m_task describe the running recognition and are cleared before
 * its outcome is handed on.
 */
#include "FileRecognition.h"

#include "api/APIResponseError.h"
#include "api/QASRService.h"
#include "app/AutomaticEnter.h"
#include "app/DictationContext.h"
#include "app/DictationGeneration.h"
#include "app/DictationMessages.h"
#include "app/DictationOverlay.h"
#include "app/TextInsertion.h"
#include "audio/AudioRecorder.h"
#include "base/Dispatch.h"
#include "localASR/LocalASRService.h"
#include "services/AudioInputManager.h"
#include "util/DictationSettings.h"
#include "util/FileUtils.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QFile>
#include <QFileInfo>

using namespace DictationContext;

namespace {

// In bytes, and the smallest size accepted: 10239 is refused as too short, 10240 is recognised.
constexpr qsizetype kSmallestRecognizedFile = 10240;

} // namespace

FileRecognition::FileRecognition(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

// Releasing m_alive is what turns completions still under way into no-ops. It has to happen on the
// main thread, where they test it.
FileRecognition::~FileRecognition() = default;

void FileRecognition::processRecordingAndRecognize()
{
    // In this mode the text has come from the live stream, so the file is not read and just the
    // closing steps run.
    if (SettingsManager::defaults().string(DictationSettings::RecognitionModeKey) == QStringLiteral("realtime")) {
        VLOG_INFO(QStringLiteral("实时识别模式，识别已完成"));
        completeRecognition();
        return;
    }
    // A missing or unreadable file ends quietly: the log tells why, the user gets the sound and
    // the collapsed overlay but no toast.
    const std::optional<QString> file = FileUtils::getLatestAudioFile();
    if (!file) {
        VLOG_INFO(QStringLiteral("没有找到录音文件"));
        completeRecognition();
        return;
    }
    VLOG_INFO(QStringLiteral("识别录音文件: ") + QFileInfo(*file).fileName());
    QFile recording(*file);
    if (!recording.open(QIODevice::ReadOnly)) {
        VLOG_ERROR(QStringLiteral("读取音频文件数据失败: ") + recording.errorString());
        completeRecognition();
        return;
    }
    processAudioData(recording.readAll());
}

void FileRecognition::processAudioData(const QByteArray& audioData)
{
    // An empty array, as readAll gives when it reads nothing, ends here too, before any generation
    // is advanced.
    if (audioData.size() < kSmallestRecognizedFile) {
        VLOG_INFO(QStringLiteral("音频文件太小(%1 bytes)，跳过识别").arg(audioData.size()));
        if (DictationOverlay* shown = overlay())
            shown->finishRecognizing();
        m_dependencies.toast(DictationMessages::TooShort);
        completeRecognition();
        return;
    }
    // Taken before the recognition starts and carried through to the result chain, which so learns
    // the application in front now, not the one in front when the answer arrives.
    const std::optional<RunningApplication> frontApp = m_dependencies.textInput->getFrontmostApp();
    if (frontApp) {
        VLOG_INFO(QStringLiteral("当前前台应用: %1, 进程ID: %2, Bundle ID: %3")
                      .arg(localizedName(frontApp).value_or(QStringLiteral("未知")),
                           QString::number(frontApp->processIdentifier),
                           bundleIdentifier(frontApp).value_or(QStringLiteral("未知"))));
    }
    const std::optional<QString> language = outputLanguage();
    VLOG_INFO(QStringLiteral("outLanguage: ") + language.value_or(QStringLiteral("nil")));
    // The output language and the automatic Enter setting go to the server alone; the local path
    // uses neither.
    if (SettingsManager::defaults().string(DictationSettings::LocalASREnabledKey) == QStringLiteral("true")) {
        VLOG_INFO(QStringLiteral("使用本地语音识别模式"));
        startLocalRecognition(audioData, frontApp);
    } else {
        VLOG_INFO(QStringLiteral("使用云端语音识别模式"));
        startCloudRecognition(audioData, frontApp, language, AutomaticEnter::isEnabled());
    }
}

void FileRecognition::stopAtRecordingLimit()
{
    AudioRecorder& recorder = *m_dependencies.recorder;
    const bool kept = recorder.stopRecording();
    recorder.setOnAudioSamplesReceived(nullptr);
    if (!kept) {
        VLOG_WARNING(QStringLiteral("录音超时停止，但录音失败"));
        // Copied before it is cleared, since the toast is built from it; clearing keeps this
        // reason from being reported for a later recording.
        const auto reason = recorder.lastFailureReason();
        recorder.clearLastFailureReason();
        m_dependencies.toast(DictationMessages::recorderFailureMessage(reason));
        return;
    }
    m_dependencies.inputManager->updateLastWorkingDevice();
    processRecordingAndRecognize();
}

// The generation advances first, so an answer already waiting in the main queue is stale when it
// runs. For a local recognition, which sets no m_task, that is the one thing here that holds its
// text back.
bool FileRecognition::cancel()
{
    if (!m_isRecognizing)
        return false;
    VLOG_INFO(QStringLiteral("正在中断当前识别任务"));
    m_dependencies.generation->advance();
    if (m_task)
        m_task->cancel();
    m_task.reset();
    m_isRecognizing = false;
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    VLOG_INFO(QStringLiteral("识别任务已中断，窗口状态已重置"));
    return true;
}

void FileRecognition::startLocalRecognition(const QByteArray& audioData, const std::optional<RunningApplication>& frontApp)
{
    m_isRecognizing = true;
    const quint64 generation = m_dependencies.generation->advance();
    LocalASRService::shared().recognizeAudio(
        audioData, [this, alive = std::weak_ptr(m_alive), generation, frontApp](const Result<QString>& text) {
            Dispatch::mainAsync([this, alive, generation, frontApp, text] {
                // alive is tested first because the generation is reached through this, which may
                // be gone. finish checks the generation again; the check here also keeps a stale
                // answer out of the log.
                if (!alive.lock() || !m_dependencies.generation->isCurrent(generation))
                    return;
                if (!text.ok()) {
                    VLOG_ERROR(QStringLiteral("[LocalASR] 本地识别失败: ") + text.error().localizedDescription());
                    finish(generation, text.error(), frontApp);
                    return;
                }
                VLOG_INFO(QStringLiteral("[LocalASR] 本地识别成功: ") + LogText::length(text.value()));
                // The local recogniser yields text alone, so over_over is false whatever the
                // automatic Enter setting says.
                finish(generation, RecognizeAudioFileResponse{.text = text.value(), .over_over = false}, frontApp);
            });
        });
}

void FileRecognition::startCloudRecognition(const QByteArray& audioData, const std::optional<RunningApplication>& frontApp,
                                            const std::optional<QString>& outLanguage, bool overOver)
{
    m_isRecognizing = true;
    const quint64 generation = m_dependencies.generation->advance();
    const bool customPrompt = isCorrectionEnabled();
    VLOG_INFO(QStringLiteral("[CloudRecognition] 智能优化状态: ") + (customPrompt ? QStringLiteral("启用") : QStringLiteral("未启用")));
    // The task is kept for cancel. The completion passes through the main queue, so the reset in
    // finish comes after this assignment even when the answer is quick. An unknown application is
    // sent as empty strings.
    m_task = QASRService::shared().recognizeAudioFile(
        QStringLiteral("m4a"), bundleIdentifier(frontApp).value_or(QString()),
        localizedName(frontApp).value_or(QString()), QStringLiteral("macos"), outLanguage, overOver, customPrompt,
        audioData,
        [this, alive = std::weak_ptr(m_alive), generation, frontApp](const Result<RecognizeAudioFileResponse>& result) {
            Dispatch::mainAsync([this, alive, generation, frontApp, result] {
                if (alive.lock())
                    finish(generation, result, frontApp);
            });
        });
}

void FileRecognition::finish(quint64 generation, const Result<RecognizeAudioFileResponse>& result,
                             const std::optional<RunningApplication>& frontApp)
{
    if (!m_dependencies.generation->isCurrent(generation))
        return; // cancelled by a newer dictation: nothing of it is shown or typed
    // Cleared before the handover, so whatever the result chain starts next is not wiped by this
    // call. A stale answer returns above without touching either member, as they may belong to a
    // newer recognition.
    m_isRecognizing = false;
    m_task.reset();
    if (result.ok())
        m_dependencies.succeeded(result.value(), frontApp);
    else
        handleFailedRecognition(result.error());
}

// Closes an attempt that has no result to deliver. It neither cancels a request nor advances the
// generation, so stopping a running recognition is the work of cancel.
void FileRecognition::completeRecognition()
{
    m_dependencies.playSoundEffect();
    m_isRecognizing = false;
    m_task.reset();
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
}

// Leaves m_isRecognizing and m_task alone, as finish has cleared them before calling. The user
// sees the short message, the log gets the textual form of the error.
void FileRecognition::handleFailedRecognition(const Error& error)
{
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    m_dependencies.playSoundEffect();
    m_dependencies.toast(DictationMessages::failureMessage(error));
    VLOG_ERROR(QStringLiteral("语音识别失败: ") + APIResponseError::textualForm(error));
}

// Null both when no overlay function was given and when it has none to offer, so callers test the
// pointer. The toast, sound and succeeded functions have no such test and must be set.
DictationOverlay* FileRecognition::overlay() const
{
    return m_dependencies.overlay ? m_dependencies.overlay() : nullptr;
}
