/*
 * Records an instruction spoken while a key is held, sends it to the AI assistant service together
 * with the selected text, and has the answer typed. Key down starts the recording and a selection
 * read that posts no keys; key up stops the recorder, waits for that read if it is still running,
 * then uploads the audio from memory. Since several steps finish later, each request carries its
 * press number, which decides whose state may change, and a generation, which decides whose
 * overlay may change. Deferred callbacks also hold a weak reference to m_alive and leave the
 * object alone once it is gone.
 */
#include "AssistantMode.h"

#include "api/AIAssistantService.h"
#include "api/APIResponseError.h"
#include "app/AutomaticEnter.h"
#include "app/DictationContext.h"
#include "app/DictationGeneration.h"
#include "app/DictationMessages.h"
#include "app/DictationOverlay.h"
#include "app/TextInsertion.h"
#include "audio/AudioRecorder.h"
#include "base/Dispatch.h"
#include "platform/store/AppPaths.h"
#include "platform/store/PrivateFolder.h"
#include "platform/x11/Workspace.h"
#include "services/AudioInputManager.h"
#include "services/UserManager.h"
#include "util/DictationLimits.h"
#include "util/Logger.h"
#include "util/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace DictationContext;

namespace {

// Where a press's instruction is recorded: a folder nobody else may enter, so that no other user
// can open the recording while it is written. The runtime folder, else one in application support.
QString instructionFolder()
{
    if (const std::optional<QString> runtime = PrivateFolder::runtime())
        return *runtime;
    const QString own = AppPaths::applicationSupport() + QStringLiteral("/assistant");
    if (!PrivateFolder::ensure(own))
        VLOG_ERROR(QStringLiteral("[AssistantMode] 无法创建私有录音目录: ") + own);
    return own;
}

} // namespace

// m_traces takes the clock from the member, since the parameter has been moved from by then; this
// relies on m_dependencies being declared before m_traces.
AssistantMode::AssistantMode(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_traces(m_dependencies.now)
{
}

// A press still being recorded ends here with its file deleted. Callbacks that are still pending
// find m_alive expired and touch no member.
AssistantMode::~AssistantMode()
{
    if (m_grace)
        m_grace->cancel();
    discardRecording();
}

void AssistantMode::keyDown()
{
    m_traces.print(QStringLiteral("[DEBUG-HOTKEY] ========== Assistant Mode Pressed DOWN at %1 =========="));
    VLOG_INFO(QStringLiteral("[Hotkey] Assistant Mode Pressed DOWN at ") + m_dependencies.now());
    handleKeyPress();
}

void AssistantMode::keyUp()
{
    m_traces.print(QStringLiteral("[DEBUG-HOTKEY] ========== Assistant Mode Pressed UP at %1 =========="));
    VLOG_INFO(QStringLiteral("[Hotkey] Assistant Mode Pressed UP at ") + m_dependencies.now());
    handleKeyUp();
}

void AssistantMode::keyCancelled(ShortcutManager::Interruption by)
{
    // Taken before the timer is cancelled below, because it decides both whether a modifier counts
    // as a release and whether the overlay has to be reset.
    const bool inGrace = m_grace && !m_grace->isCancelled();
    if (by == ShortcutManager::Interruption::Modifier && !inGrace) {
        keyUp(); // past the grace a modifier joining ends the instruction as a release
        return;
    }
    m_traces.interrupted(QStringLiteral("AI 助手"));
    if (m_grace)
        m_grace->cancel();
    m_grace.reset();
    // m_isActive stays true while a sent request waits for its answer, but the recorder was handed
    // over at key up. A missing recorder therefore means there is nothing of this press to drop.
    if (!m_isActive || !m_recorder)
        return; // no press of its own: a running request goes on
    VLOG_INFO(QStringLiteral("[AssistantMode] 热键与其他按键组成快捷键，放弃本次录音"));
    discardRecording();
    cleanup();
    // Within the grace this press has not shown anything on the overlay yet, so there is nothing
    // of its own to reset.
    if (DictationOverlay* shown = overlay(); shown && !inGrace)
        shown->resetToInitialState();
}

void AssistantMode::handleKeyPress()
{
    VLOG_INFO(QStringLiteral("[AssistantMode] ========== 热键按下 at %1 ==========").arg(m_dependencies.now()));
    m_traces.print(QStringLiteral("[DEBUG] handleAssistantModeKeyPress() called at %1"));
    if (m_grace)
        m_grace->cancel();
    // A non-null, uncancelled m_grace is how the other handlers know the press is still within the
    // grace; graceEnded clears it.
    m_grace = m_dependencies.scheduleOnMain(DictationLimits::Grace, [this, alive = std::weak_ptr(m_alive)] {
        if (alive.lock())
            graceEnded();
    });
    // A refused press has no state of its own: a request still running keeps its own.
    m_signedIn = UserManager::isLoggedIn();
    // The login state is read once per press and kept in m_signedIn, so graceEnded and handleKeyUp
    // decide by the same answer.
    if (!m_signedIn)
        return; // the login toast once the press is known to be the assistant's
    m_isActive = true;
    if (m_dependencies.isDictating()) {
        VLOG_INFO(QStringLiteral("[AssistantMode] 检测到正在进行的识别任务，立即中断"));
        m_dependencies.cancelDictation();
    }
    // Recording begins at key down rather than after the grace, so the first words are not lost; a
    // press that proves too short has its file deleted.
    startRecording();
    // Read without a key: one posted now would reach the application over the user's keys.
    readSelectionWithoutKeys();
}

void AssistantMode::graceEnded()
{
    m_grace.reset();
    if (!m_signedIn) {
        VLOG_INFO(QStringLiteral("[AssistantMode] 用户未登录"));
        m_dependencies.toast(DictationMessages::NotSignedIn);
        return;
    }
    // The overlay appears only now, so a quick tap or a key chord never makes it flash.
    if (DictationOverlay* shown = overlay(); shown && m_recorder)
        shown->startRecording();
}

// The result goes into a Selection shared with the callback, not straight into a member, so a late
// answer fills the press it was read for even when a newer press has replaced m_selection.
void AssistantMode::readSelectionWithoutKeys()
{
    auto selection = std::make_shared<Selection>();
    m_selection = selection;
    m_dependencies.textInput->getSelectedTextWithoutKeys(
        [this, alive = std::weak_ptr(m_alive), selection](const std::optional<QString>& selected) {
            if (alive.lock()) {
                selection->text = nonEmpty(selected);
                selection->read = true;
                if (selection == m_selection && selection->text) // still the present press
                    logMode(selection->text);
            }
            // Runs a send that was parked while the read was pending. It runs even when the object
            // is gone, because the send then deletes the recording file. Emptying the slot also
            // breaks the ownership cycle, as the parked function itself holds the selection.
            if (std::function<void()> then = std::exchange(selection->then, {}))
                then();
        });
}

void AssistantMode::logMode(const std::optional<QString>& context)
{
    if (context) {
        VLOG_INFO(QStringLiteral("[AssistantMode] 检测到选中文本，进入处理模式"));
        VLOG_INFO(QStringLiteral("[AssistantMode] - context: %1 个字符").arg(context->size()));
    } else {
        VLOG_INFO(QStringLiteral("[AssistantMode] 未检测到选中文本，进入生成模式"));
    }
}

void AssistantMode::startRecording()
{
    // From here on, answers to earlier requests no longer match the current generation and leave
    // the overlay to this press.
    m_dependencies.generation->advance();
    ++m_press;
    discardRecording(); // a press whose key up never came
    m_recorder = m_dependencies.makeRecorder();
    const QString path = QDir(instructionFolder()).filePath(QStringLiteral("vorlin-assistant-%1.m4a").arg(Uuid::newText()));
    m_recorder->startRecording(path);
    // The path is read back from the recorder, so the file later sent or deleted is the one it
    // reports.
    m_recordingPath = m_recorder->currentRecordingPath();
}

void AssistantMode::discardRecording()
{
    if (!m_recorder)
        return;
    // The recorder is stopped before its file is removed, so it is no longer writing to it.
    m_recorder->stopRecording();
    m_recorder.reset();
    QFile::remove(std::exchange(m_recordingPath, QString()));
}

void AssistantMode::handleKeyUp()
{
    VLOG_INFO(QStringLiteral("[AssistantMode] 热键释放"));
    if (m_grace && !m_grace->isCancelled()) {
        // Released within the grace: too short to be an instruction; nothing is sent.
        m_grace->cancel();
        m_grace.reset();
        // The timer that would have shown the login toast has just been cancelled, so it is shown
        // here instead.
        if (!m_signedIn) {
            VLOG_INFO(QStringLiteral("[AssistantMode] 用户未登录"));
            m_dependencies.toast(DictationMessages::NotSignedIn);
            return;
        }
        if (m_isActive && m_recorder) {
            discardRecording();
            cleanup();
            m_dependencies.toast(DictationMessages::TooShort);
            return;
        }
    }
    // Both tests are needed: after a refused press, m_isActive may still be true for an earlier
    // request that is waiting, but there is no recorder.
    if (!m_isActive || !m_recorder) {
        VLOG_INFO(QStringLiteral("[AssistantMode] 非 AI 助手模式，忽略"));
        return;
    }
    VLOG_WARNING(QStringLiteral("[AssistantMode] 旧实时识别主流程已移除，当前回退为传统处理"));
    handleTraditionalMode();
}

void AssistantMode::handleTraditionalMode()
{
    VLOG_INFO(QStringLiteral("[AssistantMode] 使用传统识别模式"));
    // Moving the recorder out marks the press as released: a later cancel or key up finds none and
    // leaves the request running.
    const std::unique_ptr<AudioRecorder> recorder = std::move(m_recorder);
    const QString path = std::exchange(m_recordingPath, QString());
    if (!recorder || !recorder->stopRecording()) {
        VLOG_WARNING(QStringLiteral("[AssistantMode] 录音失败，文件过小或无音频数据"));
        std::optional<AudioRecorder::RecordingFailureReason> reason;
        if (recorder) {
            reason = recorder->lastFailureReason();
            recorder->clearLastFailureReason();
        }
        QFile::remove(path);
        m_dependencies.toast(DictationMessages::recorderFailureMessage(reason));
        cleanup();
        return;
    }
    m_dependencies.inputManager->updateLastWorkingDevice();
    if (DictationOverlay* shown = overlay())
        shown->startRecognizing();
    // The press's own selection: read without keys at key down, else copied now that the key is up.
    const std::shared_ptr<Selection> selection = m_selection ? m_selection : std::make_shared<Selection>(Selection{.read = true});
    // Both numbers are fixed at release, because the send may run after another key down. If press
    // 4 is parked and press 5 begins, m_press is 5 but this request still carries 4.
    const Sending sending{.path = path, .press = m_press, .generation = m_dependencies.generation->current()};
    auto send = [this, alive = std::weak_ptr(m_alive), selection, sending] {
        if (!alive.lock()) {
            QFile::remove(sending.path);
            return;
        }
        if (selection->text) {
            sendRecording(sending, selection->text);
            return;
        }
        // Reached when the read without keys found nothing. An empty copy is not an error: the
        // instruction is then sent without context.
        m_dependencies.textInput->getSelectedTextBySimulatingCopy([this, alive, selection, sending](const std::optional<QString>& copied) {
            if (!alive.lock()) {
                QFile::remove(sending.path);
                return;
            }
            selection->text = nonEmpty(copied);
            logMode(selection->text);
            sendRecording(sending, selection->text);
        });
    };
    // If the read answered before key up, the send runs at once; otherwise the read's callback
    // starts it, so the recording goes out once in either order.
    if (selection->read)
        send();
    else
        selection->then = std::move(send);
}

void AssistantMode::sendRecording(const Sending& sending, const std::optional<QString>& context)
{
    const QString& path = sending.path;
    // A newer press may have begun while the selection was read: its state is its own.
    const auto fail = [&](const QString& error) {
        if (sending.press == m_press)
            failPress(error);
        else
            VLOG_ERROR(error);
    };
    QFile recording(path);
    if (path.isEmpty() || !recording.exists()) {
        fail(QStringLiteral("[AssistantMode] 没有找到录音文件"));
        return;
    }
    VLOG_INFO(QStringLiteral("[AssistantMode] 处理录音文件: ") + QFileInfo(path).fileName());
    if (!recording.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("[AssistantMode] 读取音频文件数据失败: ") + recording.errorString());
        QFile::remove(path);
        return;
    }
    const QByteArray audioData = recording.readAll();
    recording.close();
    QFile::remove(path); // sent from memory; nothing of the press stays behind

    // The front application is looked up when the request is sent, not at key down.
    const std::optional<RunningApplication> frontApp = m_dependencies.workspace->frontmostApplication();
    const quint64 generation = sending.generation;
    const quint64 press = sending.press;
    AIAssistantService::shared().processWithAudioInstruction(
        audioData, QStringLiteral("m4a"), context, bundleIdentifier(frontApp), localizedName(frontApp),
        outputLanguage(), AutomaticEnter::isEnabled(),
        [this, alive = std::weak_ptr(m_alive), generation, press](const Result<RecognizeAudioAssistantResponse>& result) {
            // The result is copied into the queued call because the reference may not outlive the
            // service's callback. m_alive is tested after the hop, as the object can go away in
            // between.
            Dispatch::mainAsync([this, alive, generation, press, result] {
                if (!alive.lock())
                    return;
                if (result.ok())
                    answered(generation, press, nonEmpty(result.value().text).value_or(QString()));
                else
                    answered(generation, press, result.error());
            });
        });
}

void AssistantMode::answered(quint64 generation, quint64 press, const Result<QString>& answer)
{
    // The overlay this request left recognising collapses, unless a newer press or dictation
    // owns it; an answer of an earlier press is still typed.
    if (DictationOverlay* shown = overlay(); shown && m_dependencies.generation->isCurrent(generation))
        shown->finishRecognizing();
    const bool currentPress = press == m_press;
    // The latest press was already cleaned up, so its answer is dropped.
    if (currentPress && !m_isActive)
        return;
    if (!answer.ok()) {
        VLOG_ERROR(QStringLiteral("[AssistantMode] AI 处理失败: ") + APIResponseError::textualForm(answer.error()));
    } else if (!answer.value().isEmpty()) {
        VLOG_INFO(QStringLiteral("[AssistantMode] AI 处理成功"));
        m_dependencies.type(answer.value());
    } else {
        VLOG_ERROR(QStringLiteral("[AssistantMode] AI 返回结果为空"));
    }
    // Continuing the example, the answer to press 4 is typed while press 5 is under way, but the
    // cleanup is skipped so that press 5 keeps its active flag and selection.
    if (currentPress)
        cleanup();
}

void AssistantMode::failPress(const QString& error)
{
    VLOG_ERROR(error);
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    cleanup();
}

// Does not touch the recorder or its file; callers deal with those first. A selection read still
// under way keeps its own reference, so resetting the member does not stop a parked send.
void AssistantMode::cleanup()
{
    VLOG_INFO(QStringLiteral("[AssistantMode] 清理状态"));
    m_isActive = false;
    m_selection.reset();
}

DictationOverlay* AssistantMode::overlay() const
{
    return m_dependencies.overlay ? m_dependencies.overlay() : nullptr;
}
