/*
 * Turns a held hot key into typed text and links the parts involved. A key down makes a press that
 * captures audio; once it has lasted long enough, startRealtimeRecognition() makes it a dictation
 * and starts the stream. The key up or the recording limit stops the stream, and its final text
 * goes to m_resultChain. m_press is the latest press, m_finishing holds released ones still
 * awaiting their text, and callbacks check which press they serve before touching the overlay.
 * m_generation and the tickets of m_typingOrder tie a late result to its own dictation.
 */
#include "AppSetupHelper.h"

#include "api/APIResponseError.h"
#include "app/ConfigurationStatus.h"
#include "app/DictationMessages.h"
#include "app/DictationOverlay.h"
#include "app/StartupDefaults.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveRecognizer.h"
#include "audio/AudioRecorder.h"
#include "base/NotificationCenter.h"
#include "localASR/LocalASRService.h"
#include "platform/input/InputMonitor.h"
#include "platform/system/StatusItem.h"
#include "services/AudioInputManager.h"
#include "services/PermissionManager.h"
#include "services/UserManager.h"
#include "shortcut/MouseMiddleTriggerManager.h"
#include "shortcut/Shortcut.h"
#include "util/AppConfig.h"
#include "util/AudioPlayer.h"
#include "util/DictationSettings.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QScopeGuard>

namespace {

using std::chrono::milliseconds;

const QString kRealtime = QStringLiteral("realtime");

SettingsStore& settings()
{
    return SettingsManager::defaults();
}

QString errorText(const Error& error)
{
    return APIResponseError::textualForm(error);
}

// Anything finer than a millisecond is cut off, not rounded: 1.9996 s becomes 1999 ms.
QDateTime dateTime(std::chrono::system_clock::time_point time)
{
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<milliseconds>(time.time_since_epoch()).count());
}

} // namespace

// The functions here are evaluated at each use, so a press gets the credentials of the
// configuration current at that time; the plain pointers are fetched once, when this runs.
AppSetupHelper::Dependencies AppSetupHelper::Dependencies::standard()
{
    return {
        .clock = [] { return std::chrono::system_clock::now(); },
        .pressClock = [] { return std::chrono::steady_clock::now(); },
        .inputTime = [] { return InputMonitor::shared().timeOfInput(); },
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .credentials = [] { return TencentRealtimeV2Credentials::fromConfig(AppConfig::current()); },
        .environment = [] { return TencentRealtimeV2Environment::standard(); },
        .overlay = [] { return DictationOverlay::shared(); },
        .textInput = &TextInsertion::standard(),
        .workspace = &Workspace::shared(),
        .playSound = [] { AudioPlayer::shared().playSound(QStringLiteral("ber"), QStringLiteral("mov"), 1.0f); },
        .recorder = &AudioRecorder::shared(),
        .makeAssistantRecorder = [] { return std::make_unique<AudioRecorder>(AudioRecorder::standardDependencies()); },
        .inputManager = &AudioInputManager::shared(),
        .shortcuts = &Shortcut::shared(),
        .mouseMiddle = &MouseMiddleTriggerManager::shared(),
        .makeStatusItem = [] { return std::make_unique<StatusItem>(); },
    };
}

AppSetupHelper& AppSetupHelper::shared()
{
    // Allocated and not deleted, so the destructor does not run for this instance at exit, when
    // other statics may already be gone.
    static AppSetupHelper* instance = new AppSetupHelper(Dependencies::standard()); // kept for the process's life
    return *instance;
}

// The helpers reach back through small functions and do not know this class. The result chain, the
// file recognition and the assistant share one m_generation, so a number advanced by any of them
// is seen by the others. The lambdas capture this without a guard, which holds because the helpers
// are members and end with it.
AppSetupHelper::AppSetupHelper(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_dependencies(std::move(dependencies)),
      m_traces([this] { return now(); }),
      m_typingOrder({
          .keysHeld = [this] { return keysHeld(); },
          .scheduleOnMain = m_dependencies.scheduleOnMain,
      }),
      m_resultChain({
          .generation = &m_generation,
          .order = &m_typingOrder,
          .overlay = [this] { return overlay(); },
          .toast = [this](const QString& message) { showToast(message); },
          .now = [this] { return dateTime(m_dependencies.clock()); },
          .textInput = m_dependencies.textInput,
          .scheduleOnMain = m_dependencies.scheduleOnMain,
      }),
      m_fileRecognition({
          .generation = &m_generation,
          .overlay = [this] { return overlay(); },
          .toast = [this](const QString& message) { showToast(message); },
          .playSoundEffect = [this] { playSoundEffect(); },
          .textInput = m_dependencies.textInput,
          .recorder = m_dependencies.recorder,
          .inputManager = m_dependencies.inputManager,
          .succeeded = [this](const RecognizeAudioFileResponse& response, const std::optional<RunningApplication>& frontApp) {
              handleSuccessfulRecognition(response, frontApp);
          },
      }),
      m_statusMenu({
          .inputManager = m_dependencies.inputManager,
          .shortcuts = m_dependencies.shortcuts,
          .makeStatusItem = m_dependencies.makeStatusItem,
      }),
      m_assistant({
          .generation = &m_generation,
          .overlay = [this] { return overlay(); },
          .toast = [this](const QString& message) { showToast(message); },
          .type = [this](const QString& text) {
              // The assistant has no press to take a ticket from, so it takes one at the moment of
              // typing and delivers on it at once. finished() is called whatever the outcome,
              // since texts behind this one wait for it.
              m_typingOrder.deliver(m_typingOrder.take(), [this, text](std::function<void()> finished) {
                  m_resultChain.typeText(text, [finished](const TextInsertion::Outcome&) { finished(); });
              });
          },
          .now = [this] { return now(); },
          .isDictating = [this] {
              // A press at its recording limit, or a released one that awaits its text, does not
              // count as dictating. A Pending press does, although it may still turn out to be a
              // shortcut.
              return m_fileRecognition.isRecognizing()
                     || (m_press && (m_press->state() == DictationPress::State::Pending
                                     || m_press->state() == DictationPress::State::Listening));
          },
          .cancelDictation = [this] { cancelCurrentRecognition(); },
          .scheduleOnMain = m_dependencies.scheduleOnMain,
          .textInput = m_dependencies.textInput,
          .workspace = m_dependencies.workspace,
          .inputManager = m_dependencies.inputManager,
          .makeRecorder = m_dependencies.makeAssistantRecorder,
      }),
      m_hotkeys(m_dependencies.shortcuts, m_dependencies.mouseMiddle, hotkeyHandlers())
{
    if (m_dependencies.shortcuts) {
        // The shortcut object is not owned and may outlive this helper, so its handler holds a
        // guarded pointer.
        m_dependencies.shortcuts->setAvailabilityHandler([guard = QPointer(this)] {
            if (guard)
                guard->followHotkeyAvailability();
        });
    }
}

HotkeyRegistration::Handlers AppSetupHelper::hotkeyHandlers()
{
    return {
        .generalDown = guarded(&AppSetupHelper::generalModeKeyDown),
        .generalUp = guarded(&AppSetupHelper::generalModeKeyUp),
        .generalCancelled = guarded(&AppSetupHelper::generalModeKeyCancelled),
        .assistantDown = guarded(&AppSetupHelper::assistantModeKeyDown),
        .assistantUp = guarded(&AppSetupHelper::assistantModeKeyUp),
        .assistantCancelled = guarded(&AppSetupHelper::assistantModeKeyCancelled),
    };
}

AppSetupHelper::~AppSetupHelper()
{
    // The finishing presses are ended as well as the latest one. m_press may be null, hence the
    // check in the loop.
    QList<PressPtr> presses = m_finishing;
    presses.append(m_press);
    for (const PressPtr& press : presses) {
        if (press)
            press->end();
    }
}

// Start-up.

void AppSetupHelper::initializeDefaultSettings()
{
    StartupDefaults::write(settings());
}

void AppSetupHelper::requestPermissions()
{
    // Both permissions are read before the first log line, and a missing one only gives a warning:
    // start-up goes on either way.
    const bool accessibility = PermissionManager::checkAccessibilityPermission();
    const bool microphone = PermissionManager::checkMicrophonePermission();
    if (accessibility && microphone)
        VLOG_INFO(QStringLiteral("所有系统权限已授予"));
    if (!accessibility)
        VLOG_WARNING(QStringLiteral("辅助功能权限未授予，部分功能可能无法正常工作"));
    if (!microphone)
        VLOG_WARNING(QStringLiteral("麦克风权限未授予，语音识别功能将无法使用"));
}

// Hot keys.

void AppSetupHelper::followHotkeyAvailability()
{
    VLOG_INFO(QStringLiteral("可读取 Fn 键的键盘有变化，热键按本机现状更新"));
    if (m_hotkeys.generalKeyChanged()) {
        // isRealtimeRecognizing() also covers released presses that still await their text, so the
        // keys are not exchanged until those are settled too.
        if (isPressHeld() || isRealtimeRecognizing() || m_assistant.isRecording()) {
            // A press under way keeps the key it was made with until it is over.
            const QPointer<AppSetupHelper> guard(this);
            // Tries again each second until nothing is under way; the menu waits as well, so it
            // does not name a key that is not registered yet.
            m_dependencies.scheduleOnMain(std::chrono::seconds(1), [guard] {
                if (guard)
                    guard->followHotkeyAvailability();
            });
            return;
        }
        // The old registrations must go first, or the former key would stay active beside the new
        // one.
        m_dependencies.shortcuts->unregisterAll();
        registerShortcuts();
    }
    m_statusMenu.rebuild();
}

// The general-mode hot key and the real-time stream.

void AppSetupHelper::generalModeKeyDown(const QString& keyName, DictationPress::Trigger trigger)
{
    // Traced before the handling, so the printed trace starts with the key itself.
    m_traces.keyDown(keyName);
    handleGeneralModeKeyPress(trigger);
}

void AppSetupHelper::generalModeKeyUp(const QString& keyName)
{
    if (!isPressHeld())
        return; // a release without its press
    m_traces.keyUp(keyName);
    // A short press of the middle button is an ordinary click: it is dropped without a toast,
    // unlike a hot key released too early, which gets the too-short message.
    if (m_press->trigger() == DictationPress::Trigger::MiddleButton && m_press->isWithinGrace(pressTime())) {
        VLOG_INFO(QStringLiteral("一般模式：鼠标中键单击，不是听写"));
        endPressWithoutTrace(); // a click: the X paste, a link opened in a new tab
        return;
    }
    handleGeneralModeKeyUp();
}

// Decides what an interruption means. A modifier that joins after the grace time counts as a
// release, so the words spoken so far are kept; within it, the press was the start of a shortcut
// and is dropped. Another key drops the press unless the limit was reached, and a locked screen
// drops it in either case.
void AppSetupHelper::generalModeKeyCancelled(const QString& keyName, ShortcutManager::Interruption by)
{
    if (!isPressHeld())
        return;
    if (by == ShortcutManager::Interruption::Modifier && !m_press->isWithinGrace(pressTime())) {
        VLOG_INFO(QStringLiteral("一般模式：其他修饰键加入，按松开处理"));
        generalModeKeyUp(keyName);
        return;
    }
    if (by == ShortcutManager::Interruption::Key && m_press->state() == DictationPress::State::LimitReached) {
        // The limit ended the dictation already: what is left of it is its text, not a shortcut.
        generalModeKeyUp(keyName);
        return;
    }
    m_traces.interrupted(keyName);
    VLOG_INFO(by == ShortcutManager::Interruption::Lock ? QStringLiteral("一般模式：屏幕已锁定，放弃本次录音")
                                                         : QStringLiteral("一般模式：热键与其他按键组成快捷键，放弃本次录音"));
    endPressWithoutTrace();
}

void AppSetupHelper::endPressWithoutTrace()
{
    // Dropped first and reported second: the dropped press has given up its ticket by the time the
    // typing order learns that the keys are up.
    dropHeldPress();
    m_typingOrder.keysReleased();
}

// Needs a held press, as m_press is used without a check; the callers test isPressHeld() first.
void AppSetupHelper::dropHeldPress()
{
    // Read before the stream is ended, since ending changes the press. One that had not become a
    // dictation showed nothing, so the overlay, perhaps busy with an earlier result, is left
    // alone.
    const bool shown = m_press->isDictation();
    endStreamWithoutResult();
    if (DictationOverlay* overlayShown = overlay(); overlayShown && shown)
        overlayShown->resetToInitialState();
}

void AppSetupHelper::handleGeneralModeKeyPress(DictationPress::Trigger trigger)
{
    // Taken before any other work, so that logging and set-up do not shorten the measured press.
    const DictationPress::Clock::time_point pressedAt = pressTime();
    m_traces.print(QStringLiteral("🎯 [KeyPress] ========== handleGeneralModeKeyPress 开始 at %1 =========="));
    VLOG_INFO(QStringLiteral("[GeneralMode] ========== 一般模式：处理按键 at %1 ==========").arg(now()));
    m_traces.print(QStringLiteral("[DEBUG] handleGeneralModeKeyPress() called at %1"));
    // A released press still waiting for its text is moved aside instead of being ended, so
    // someone can dictate again before the last text has arrived. A press that has nothing left to
    // wait for is simply replaced.
    if (m_press && m_press->awaitsText() && !m_press->isHeld())
        m_finishing.append(m_press); // it keeps its session until its final text
    else if (isPressHeld())
        dropHeldPress(); // a press whose key up never came: the other trigger went down
    m_press = makePress(trigger, pressedAt);
    // Without a signed-in user there is no stream and nothing to record, so no limit is set.
    if (m_press->stream()) {
        m_traces.print(QStringLiteral("⏱️ [KeyPress] 记录录音开始时间: %1"));
        VLOG_INFO(QStringLiteral("设置录音超时时间: %1秒").arg(RecordingLimit.count()));
        armRecordingLimit(m_press);
    }
    // Until it is long enough the press is no dictation: nothing of it leaves the machine or shows.
    const QPointer<AppSetupHelper> guard(this);
    // Held weakly, so the scheduled step does not keep a replaced press alive; when it runs late,
    // isPresent() turns it away.
    std::weak_ptr<DictationPress> weak = m_press;
    // The delay is worked out from the clock as it stands now, so time already spent since the key
    // went down is not waited for again.
    m_press->setDictationStep(m_dependencies.scheduleOnMain(m_press->untilDictation(m_dependencies.pressClock()), [guard, weak] {
        if (guard && guard->isPresent(weak.lock()))
            guard->startRealtimeRecognition();
    }));
}

// The ticket is taken at the key press, so texts are ordered by when they were spoken: if the
// second press gets its result first, it still holds the later ticket.
AppSetupHelper::PressPtr AppSetupHelper::makePress(DictationPress::Trigger trigger, DictationPress::Clock::time_point pressedAt)
{
    auto press = std::make_shared<DictationPress>(trigger, pressedAt, m_typingOrder.take());
    if (!UserManager::isLoggedIn())
        return press; // the login toast once it is long enough
    // The engine and the credentials are read for each press, so a changed setting applies from
    // the next press on.
    const QString engineModelType = settings().string(DictationSettings::EngineTypeKey).value_or(DictationSettings::DefaultEngineType);
    press->setStream(TencentRealtimeV2LiveRecognizer::create(m_dependencies.credentials(), engineModelType,
                                                             streamCallbacks(press), m_dependencies.environment()));
    // The first words are spoken while the press may still be a shortcut and the connection
    // comes up: the microphone runs from the key press, its audio kept here until the session.
    press->stream()->startCapture();
    return press;
}

// The press owns the stream and the stream holds these callbacks; a strong pointer to the press in
// them would keep both alive in a circle. Each callback therefore locks the weak pointer and does
// nothing once the press or this helper is gone.
TencentRealtimeV2LiveRecognizer::Callbacks AppSetupHelper::streamCallbacks(const std::weak_ptr<DictationPress>& weak)
{
    const QPointer<AppSetupHelper> guard(this);
    // A press's own callbacks: the present dictation shows, a finishing one only types.
    const auto present = [guard, weak] {
        auto press = weak.lock();
        return guard && press && guard->isPresent(press) && press->isDictation();
    };
    return {
        .onStateChange = [present](const QString& state) {
            if (present())
                VLOG_INFO(QStringLiteral("[Realtime-Diag] 状态变更: ") + state);
        },
        .onPartialText = [guard, present](const QString& text) {
            if (!present())
                return;
            VLOG_INFO(QStringLiteral("[Realtime-Diag] onPartialText 触发: ") + LogText::length(text));
            if (DictationOverlay* shown = guard->overlay())
                shown->updateLiveText(text);
        },
        .onFinalText = [guard, weak](const TencentRealtimeV2SessionResult& result) {
            // Only existence is checked here, not isPresent(): a press in m_finishing must still
            // get its text typed.
            if (auto press = weak.lock(); guard && press)
                guard->handleRealtimeFinalText(press, result);
        },
        .onError = [guard, weak](const Error& error) {
            // Passed on for finishing presses too, because their ticket has to be given up;
            // streamFailed() decides whether anything is shown.
            if (auto press = weak.lock(); guard && press)
                guard->streamFailed(press, error);
        },
        .onVoiceId = [present](const QString& voiceId) {
            if (present())
                VLOG_INFO(QStringLiteral("[Realtime-Diag] Voice ID: ") + voiceId);
        },
    };
}

void AppSetupHelper::startRealtimeRecognition()
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] ========== startRealtimeRecognition() 开始执行 =========="));
    // Both the scheduled step and a late key up can lead here. Whichever comes first takes the
    // press out of Pending, and the other ends at this check.
    if (!m_press || m_press->state() != DictationPress::State::Pending) {
        VLOG_WARNING(QStringLiteral("[Realtime-Diag] 检测到重复启动请求，已忽略"));
        return;
    }
    if (!m_press->stream()) {
        // Known to be a dictation now: only the login toast.
        m_traces.print(QStringLiteral("❌ [KeyPress] 用户未登录"));
        VLOG_INFO(QStringLiteral("用户未登录，显示提示Toast"));
        // Gives the ticket back before the toast, so texts of other presses do not wait for a
        // press that will have none.
        forget(m_press);
        showToast(DictationMessages::NotSignedIn);
        return;
    }
    // From here on the press may show: the partial texts and state changes of its stream are let
    // through by isDictation().
    m_press->becomeDictation();
    if (m_fileRecognition.isRecognizing()) {
        m_traces.print(QStringLiteral("⚠️ [KeyPress] 检测到正在进行的识别任务，立即中断"));
        VLOG_INFO(QStringLiteral("检测到正在进行的识别任务，立即中断"));
        // Cancelled before this press draws its generation number, so the cancellation cannot make
        // the new number outdated.
        m_fileRecognition.cancel();
    }
    if (DictationOverlay* shown = overlay()) {
        const QString state = QStringLiteral("%1, 录音中=%2, 识别中=%3")
                                  .arg(shown->currentSizeDescription(), LogText::boolean(shown->isRecording()),
                                       LogText::boolean(shown->isRecognizing()));
        m_traces.print(QStringLiteral("📊 [KeyPress] 当前状态: 窗口大小=") + state);
        VLOG_INFO(QStringLiteral("热键按下时状态: 窗口大小=") + state);
    }
    VLOG_INFO(QStringLiteral("当前识别模式: realtime"));
    // The number is kept in the press because m_generation may have moved on by the time the final
    // text arrives; the result chain gets this one.
    m_press->generation = m_generation.advance();
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 调用 FloatingWindowController.shared.startLiveRecording()"));
    if (DictationOverlay* shown = overlay())
        shown->startLiveRecording();
    // The audio is kept from the key press: the cue belongs to the moment the press became a
    // dictation, not to the engine's answer.
    playSoundEffect();
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 等待 realtimeRecognizer.start()"));
    const QPointer<AppSetupHelper> guard(this);
    std::weak_ptr<DictationPress> weak = m_press;
    // The answer may come after the key is up or another press has begun, so it carries its own
    // press and does not rely on m_press.
    m_press->stream()->start([guard, weak](const std::optional<Error>& error) {
        if (auto press = weak.lock(); guard && press)
            guard->streamStarted(press, error);
    });
}

void AppSetupHelper::streamStarted(const PressPtr& press, const std::optional<Error>& error)
{
    if (!error) {
        if (isPresent(press))
            VLOG_INFO(QStringLiteral("[Realtime-Diag] realtimeRecognizer.start() 成功"));
        return;
    }
    // Relies on endStreamWithoutResult() having spent the press before ending it; otherwise a
    // deliberate abort would show up as a failed start.
    if (!press->awaitsText()) {
        // Ended by us (a shortcut, a press too short): its start was cut short, nothing failed.
        VLOG_INFO(QStringLiteral("[Realtime-Diag] 已放弃的识别未启动: ") + errorText(*error));
        return;
    }
    VLOG_ERROR(QStringLiteral("[Realtime-Diag] 启动失败 catch block: ") + errorText(*error));
    // Done before the return below, because an older press must give up its ticket even when it
    // has nothing to show.
    forget(press);
    if (!isPresent(press))
        return; // an earlier press's: the newer dictation is not this one's to end
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    // The credentials this stream was given, as config.json names them.
    showToast(DictationMessages::startFailureMessage(
        *error, ConfigurationStatus::dictationProblem(m_dependencies.credentials(), AppConfig::currentProblem(),
                                                      AppConfig::path())));
}

void AppSetupHelper::streamFailed(const PressPtr& press, const Error& error)
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] onError 触发: ") + error.localizedDescription());
    VLOG_ERROR(QStringLiteral("[Realtime-Diag] 发生错误: ") + errorText(error));
    // Worked out before forget(), which spends the press and would make awaitsText() false. For a
    // press already settled it is false from the start, so a second error brings no second toast.
    const bool shows = isPresent(press) && press->awaitsText();
    forget(press);
    if (!shows)
        return; // a finishing stream's: the newer dictation keeps its overlay and toasts
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    showToast(DictationMessages::realtimeErrorMessage(error, QStringLiteral("识别失败")));
}

void AppSetupHelper::handleRealtimeFinalText(const PressPtr& press, const TencentRealtimeV2SessionResult& result)
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] onFinalText 触发: ") + LogText::length(result.finalText));
    // Must come before forget(), which drops whatever ticket the press still holds; the text would
    // then have lost its place in the order.
    const TypingOrder::Ticket ticket = press->takeTicket(); // the chain's now
    forget(press);
    // This is the application in front when the text arrives, not the one at the key press.
    const std::optional<RunningApplication> frontApp = m_dependencies.workspace->frontmostApplication();
    m_resultChain.handleSuccessfulRecognition({.text = result.finalText, .over_over = false}, frontApp,
                                              ResultChain::Origin{.generation = press->generation, .ticket = ticket});
}

// Settles a press that will deliver nothing more by itself. It may be called again for the same
// press: a ticket already taken is not dropped a second time, and removing from m_finishing has no
// effect when the press is not there.
void AppSetupHelper::forget(const PressPtr& press)
{
    if (const TypingOrder::Ticket ticket = press->takeTicket())
        m_typingOrder.drop(ticket);
    press->spend();
    m_finishing.removeAll(press);
}

// True also while only earlier, released presses wait for their text, so it does not imply that
// m_press is recording.
bool AppSetupHelper::isRealtimeRecognizing() const
{
    return (m_press && m_press->awaitsText()) || !m_finishing.isEmpty();
}

void AppSetupHelper::armRecordingLimit(const PressPtr& press)
{
    const QPointer<AppSetupHelper> guard(this);
    std::weak_ptr<DictationPress> weak = press;
    // Counted from the key press, because capture starts there, and not from the moment the press
    // becomes a dictation. A newer press makes an old timer harmless through isPresent().
    press->setLimit(m_dependencies.scheduleOnMain(RecordingLimit, [guard, weak] {
        if (guard && guard->isPresent(weak.lock()))
            guard->handleRecordingLimit(kRealtime);
    }));
}

bool AppSetupHelper::isRecordingHandledByTimeout() const
{
    // The key can still be down in this state: the recording is over, and the coming key up only
    // releases the press.
    return m_press && m_press->state() == DictationPress::State::LimitReached;
}

void AppSetupHelper::handleRecordingLimit(const QString& mode)
{
    VLOG_INFO(QStringLiteral("录音达到最大时长限制(%1秒)，自动停止录音").arg(RecordingLimit.count()));
    // Any mode other than "realtime" belongs to the file recognition, which stops its own
    // recording.
    if (mode != kRealtime) {
        m_fileRecognition.stopAtRecordingLimit();
        return;
    }
    VLOG_INFO(QStringLiteral("实时识别超时，自动停止"));
    // Stopped before reachLimit(): stopRealtimeRecognition() acts only on a Listening press and
    // would skip one already marked LimitReached.
    stopRealtimeRecognition();
    if (m_press)
        m_press->reachLimit();
}

void AppSetupHelper::handleGeneralModeKeyUp()
{
    m_traces.print(QStringLiteral("🎯 [KeyUp] ========== handleGeneralModeKeyUp 开始 at %1 =========="));
    VLOG_INFO(QStringLiteral("一般模式：处理按键释放"));
    if (DictationOverlay* shown = overlay(); shown && shown->hasWindow()) {
        shown->showWindow();
        m_traces.print(QStringLiteral("🪟 [KeyUp] 使用统一覆盖窗口显示"));
    }
    // A copy of its own, so the press stays alive through this method even if m_press is replaced
    // by something called from here.
    const PressPtr press = m_press;
    // Runs on each way out, including the early returns, and after press->release(), so the typing
    // order hears of the key up once the press is settled.
    const auto typeWhatIsDue = qScopeGuard([this] { m_typingOrder.keysReleased(); });
    m_traces.print(QStringLiteral("⏱️ [KeyUp] 录音超时计时器已取消"));
    if (!press)
        return;
    if (press->state() == DictationPress::State::Pending && !press->stream()) {
        startRealtimeRecognition(); // released before it was long enough, without a signed-in user: the login toast
        // startRealtimeRecognition() has shown the toast and forgotten the press; what remains is
        // to mark the key as up.
        press->release();
        return;
    }
    // A release taken late (the main thread was busy) is too short by its own time, also when the
    // press has been made a dictation meanwhile.
    if (press->stream() && (press->state() == DictationPress::State::Pending
                            || (press->state() == DictationPress::State::Listening && press->isTooShort(pressTime())))) {
        // Two decimals for the log only: a press of 0.254 s prints 0.25, while the decision below
        // uses the exact time.
        const QString seconds = QString::asprintf("%.2f", std::chrono::duration<double>(press->heldFor(pressTime())).count());
        m_traces.print(QStringLiteral("⏱️ [KeyUp] 录音时长: %1秒").arg(seconds));
        if (press->isTooShort(pressTime())) {
            m_traces.print(QStringLiteral("⚠️ [KeyUp] 录音时间太短(%1秒)，忽略此次操作").arg(seconds));
            VLOG_INFO(QStringLiteral("录音时间太短(%1秒)，忽略此次操作").arg(seconds));
            // The overlay is reset only if the press had got as far as showing itself, and this is
            // asked before the press is ended.
            if (DictationOverlay* shown = overlay(); shown && press->isDictation())
                shown->resetToInitialState();
            endStreamWithoutResult();
            showToast(DictationMessages::TooShort);
            return;
        }
        // Makes the press Listening, so the stop further down finds a running stream and the words
        // captured since the key press are still recognised.
        startRealtimeRecognition(); // its step is late: the press has long been a dictation
    }
    if (press->state() == DictationPress::State::LimitReached) {
        m_traces.print(QStringLiteral("⚠️ [KeyUp] 录音已被超时机制处理，跳过热键弹起处理"));
        VLOG_INFO(QStringLiteral("录音已被超时机制处理，跳过热键弹起处理"));
        // The limit has already stopped the stream; stopping again is not needed, and the final
        // text is still to come through its callback.
        press->release();
        return;
    }
    m_traces.print(QStringLiteral("🎤 [KeyUp] 识别模式: realtime"));
    m_traces.print(QStringLiteral("⏹️ [KeyUp] 停止实时识别"));
    stopRealtimeRecognition();
    // A released press that still awaits its text is what the next key down moves to m_finishing.
    press->release();
    m_traces.print(QStringLiteral("🎯 [KeyUp] ========== handleGeneralModeKeyUp 结束 =========="));
}

void AppSetupHelper::endStreamWithoutResult()
{
    if (!m_press)
        return;
    const PressPtr press = m_press;
    // Advancing makes results that carry the abandoned number outdated. A press still Pending has
    // drawn no number, so advancing for it would needlessly outdate the result of an earlier
    // dictation.
    if (press->isDictation())
        m_generation.advance();
    // Spent before it is ended, so an error that the stream reports on being ended finds a press
    // that no longer awaits text and stays silent.
    forget(press);
    press->end();
}

void AppSetupHelper::stopRealtimeRecognition()
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] ========== stopRealtimeRecognition() 执行 =========="));
    // Listening also guarantees a stream: startRealtimeRecognition() returns before
    // becomeDictation() when there is none.
    if (!m_press || m_press->state() != DictationPress::State::Listening) {
        VLOG_INFO(QStringLiteral("[Realtime-Diag] isRealtimeRecognizing 为 false，跳过 stop"));
        return;
    }
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 调用 realtimeRecognizer?.stop()"));
    m_press->stream()->stop();
    // The overlay keeps waiting until the final text or an error arrives; stopping does not by
    // itself give a result.
    if (DictationOverlay* shown = overlay())
        shown->showWaitingForResult();
}

void AppSetupHelper::cancelCurrentRecognition()
{
    m_fileRecognition.cancel();
    // A press whose recording is over, by release or by the limit, is not cancelled here: its
    // words are spoken, and its text may still arrive. The same goes for the presses in
    // m_finishing.
    if (m_press && (m_press->state() == DictationPress::State::Pending || m_press->state() == DictationPress::State::Listening)) {
        VLOG_INFO(QStringLiteral("正在中断实时识别任务"));
        const bool shown = m_press->isDictation();
        endStreamWithoutResult();
        // Only an overlay that this press had changed is put back.
        if (DictationOverlay* overlayShown = overlay(); overlayShown && shown)
            overlayShown->finishRecognizing();
        VLOG_INFO(QStringLiteral("实时识别任务已中断，窗口状态已重置"));
    }
}

// The assistant mode.

void AppSetupHelper::assistantModeKeyUp()
{
    m_assistant.keyUp();
    // The assistant's key also holds back typing, so its release has to be reported as the
    // dictation key's is.
    m_typingOrder.keysReleased();
}

// The assistant settles the interruption first; the typing order is told afterwards, whatever the
// cause was.
void AppSetupHelper::assistantModeKeyCancelled(ShortcutManager::Interruption by)
{
    m_assistant.keyCancelled(by);
    m_typingOrder.keysReleased();
}

// Shared steps.

void AppSetupHelper::playSoundEffect()
{
    // On by default: an unset key, or any text other than "false", plays the sound.
    if (settings().string(DictationSettings::SoundEffectsKey) != QStringLiteral("false"))
        m_dependencies.playSound();
}

void AppSetupHelper::showToast(const QString& message)
{
    // Without an overlay the message is dropped; the callers do not learn of it.
    if (DictationOverlay* shown = overlay())
        shown->showToast(message, ToastSeconds);
}

// Local time down to the millisecond, from the injected clock, so the traces follow the same clock
// as the result chain.
QString AppSetupHelper::now() const
{
    return dateTime(m_dependencies.clock()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
