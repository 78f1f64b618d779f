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
#include "platform/system/StatusItem.h"
#include "services/AudioInputManager.h"
#include "services/PermissionManager.h"
#include "services/UserManager.h"
#include "shortcut/GeneralHotkey.h"
#include "shortcut/HotkeyType.h"
#include "shortcut/MouseMiddleTriggerManager.h"
#include "shortcut/Shortcut.h"
#include "textinput/TextInputMgr.h"
#include "util/AppConfig.h"
#include "util/AudioPlayer.h"
#include "util/Console.h"
#include "util/DictationSettings.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/HotkeySettings.h"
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

// The registry number of a stored key-type name; the fallback for a name outside the table.
int keyTypeNumber(const QString& name, int fallback)
{
    const HotkeyType* type = HotkeyType::named(name);
    return type ? type->number : fallback;
}

QDateTime dateTime(std::chrono::system_clock::time_point time)
{
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<milliseconds>(time.time_since_epoch()).count());
}

} // namespace

AppSetupHelper::Dependencies AppSetupHelper::Dependencies::standard()
{
    return {
        .clock = [] { return std::chrono::system_clock::now(); },
        .pressClock = [] { return std::chrono::steady_clock::now(); },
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
        .keys = AutomaticEnter::Keys::standard(),
        .isScreenLocked = [] { return TextInputMgr::shared().isScreenLocked(); },
    };
}

AppSetupHelper& AppSetupHelper::shared()
{
    static AppSetupHelper* instance = new AppSetupHelper(Dependencies::standard()); // kept for the process's life
    return *instance;
}

AppSetupHelper::AppSetupHelper(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_dependencies(std::move(dependencies)),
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
          .workspace = m_dependencies.workspace,
          .keys = m_dependencies.keys,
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
              m_typingOrder.deliver(m_typingOrder.take(), [this, text] { m_resultChain.typeText(text); });
          },
          .now = [this] { return now(); },
          .isDictating = [this] { return m_fileRecognition.isRecognizing() || (m_press && !m_press->isStopped); },
          .cancelDictation = [this] { cancelCurrentRecognition(); },
          .scheduleOnMain = m_dependencies.scheduleOnMain,
          .textInput = m_dependencies.textInput,
          .workspace = m_dependencies.workspace,
          .inputManager = m_dependencies.inputManager,
          .makeRecorder = m_dependencies.makeAssistantRecorder,
      })
{
    if (m_dependencies.shortcuts) {
        m_dependencies.shortcuts->setAvailabilityHandler([guard = QPointer(this)] {
            if (guard)
                guard->followHotkeyAvailability();
        });
    }
}

AppSetupHelper::~AppSetupHelper()
{
    cancelRecordingLimit();
    QList<std::shared_ptr<LiveDictation>> dictations = m_finishing;
    dictations.append(m_press);
    for (const std::shared_ptr<LiveDictation>& dictation : dictations) {
        if (dictation && dictation->grace)
            dictation->grace->cancel();
        if (dictation && dictation->recognizer)
            dictation->recognizer->teardown(true);
    }
}

// Start-up.

void AppSetupHelper::initializeDefaultSettings()
{
    StartupDefaults::write(settings());
}

void AppSetupHelper::requestPermissions()
{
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

void AppSetupHelper::registerShortcuts()
{
    VLOG_INFO(QStringLiteral("开始注册热键..."));
    const Shortcut& registry = *m_dependencies.shortcuts;
    const std::optional<QString> stored = settings().string(HotkeySettings::GeneralKey);
    const QString keyName = GeneralHotkey::inEffect(stored, registry);
    const bool mouseMiddleOn = HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled();
    if (stored == HotkeySettings::LegacyMouseMiddle) {
        SettingsManager::set(GeneralHotkey::DefaultKey, HotkeySettings::GeneralKey);
        SettingsManager::set(QStringLiteral("true"), HotkeySettings::MouseMiddleTriggerKey);
    }
    VLOG_INFO(QStringLiteral("使用热键类型: ") + keyName);
    m_dependencies.mouseMiddle->stopMonitoring();

    const int keyType = keyTypeNumber(keyName, keyTypeNumber(GeneralHotkey::defaultKey(registry), 0));
    m_registeredGeneralKey = keyName;
    VLOG_INFO(QStringLiteral("开始注册一般模式热键...:%1").arg(keyType));
    const QPointer<AppSetupHelper> guard(this);
    const auto onKeyDown = [guard, keyName] {
        if (guard)
            guard->generalModeKeyDown(keyName);
    };
    const auto onKeyUp = [guard, keyName] {
        if (guard)
            guard->generalModeKeyUp(keyName);
    };
    m_dependencies.shortcuts->registerKeyType(keyType, onKeyDown, onKeyUp, [guard, keyName] {
        if (guard)
            guard->generalModeKeyCancelled(keyName);
    });
    if (mouseMiddleOn) {
        m_dependencies.mouseMiddle->setMouseDownHandler(onKeyDown);
        m_dependencies.mouseMiddle->setMouseUpHandler(onKeyUp);
        m_dependencies.mouseMiddle->startMonitoring();
        VLOG_INFO(QStringLiteral("General mode mouse middle trigger registered"));
    }
    VLOG_INFO(QStringLiteral("一般模式热键注册完成"));
    registerAssistantModeShortcut();
    VLOG_INFO(QStringLiteral("所有热键注册完成"));
}

void AppSetupHelper::followHotkeyAvailability()
{
    VLOG_INFO(QStringLiteral("可读取 Fn 键的键盘有变化，热键按本机现状更新"));
    const std::optional<QString> stored = settings().string(HotkeySettings::GeneralKey);
    if (m_registeredGeneralKey && GeneralHotkey::inEffect(stored, *m_dependencies.shortcuts) != *m_registeredGeneralKey) {
        if (m_press || isRealtimeRecognizing() || m_assistant.isRecording()) {
            // A press under way keeps the key it was made with until it is over.
            const QPointer<AppSetupHelper> guard(this);
            m_dependencies.scheduleOnMain(std::chrono::seconds(1), [guard] {
                if (guard)
                    guard->followHotkeyAvailability();
            });
            return;
        }
        m_dependencies.shortcuts->unregisterAll();
        registerShortcuts();
    }
    m_statusMenu.rebuild();
}

void AppSetupHelper::registerAssistantModeShortcut()
{
    VLOG_INFO(QStringLiteral("开始注册 AI 助手模式热键..."));
    const QString keyName = settings().string(HotkeySettings::AssistantKey).value_or(QStringLiteral("ctrl_shift"));
    VLOG_INFO(QStringLiteral("使用 AI 助手模式热键类型: ") + keyName);
    const int keyType = keyTypeNumber(keyName, 1);
    VLOG_INFO(QStringLiteral("开始注册 AI 助手模式热键...: %1").arg(keyType));
    const QPointer<AppSetupHelper> guard(this);
    m_dependencies.shortcuts->registerKeyType(
        keyType,
        [guard] {
            if (guard)
                guard->assistantModeKeyDown();
        },
        [guard] {
            if (guard)
                guard->assistantModeKeyUp();
        },
        [guard] {
            if (guard)
                guard->assistantModeKeyCancelled();
        });
    VLOG_INFO(QStringLiteral("AI 助手模式热键注册完成"));
}

// The status item and its menu.

void AppSetupHelper::setupMenuBar(AppDelegate* appDelegate)
{
    m_statusMenu.setupMenuBar(appDelegate);
}

void AppSetupHelper::handleStatusItemButtonClick()
{
    m_statusMenu.handleStatusItemButtonClick();
}

// The general-mode hot key and the real-time stream.

void AppSetupHelper::generalModeKeyDown(const QString& keyName)
{
    if (refuseWhileLocked(m_generalPressLocked))
        return;
    m_isRecordingHandledByTimeout = false;
    Console::printLine(QStringLiteral("🔽 [KeyDown] ========== 按键按下 at %1 ==========").arg(now()));
    Console::printLine(QStringLiteral("🔽 [KeyDown] 热键类型: ") + keyName);
    handleGeneralModeKeyPress();
}

void AppSetupHelper::generalModeKeyUp(const QString& keyName)
{
    if (std::exchange(m_generalPressLocked, false))
        return;
    Console::printLine(QStringLiteral("🔼 [KeyUp] ========== 按键松开 at %1 ==========").arg(now()));
    Console::printLine(QStringLiteral("🔼 [KeyUp] 热键类型: ") + keyName);
    handleGeneralModeKeyUp();
}

void AppSetupHelper::generalModeKeyCancelled(const QString& keyName)
{
    if (std::exchange(m_generalPressLocked, false))
        return;
    Console::printLine(QStringLiteral("🚫 [KeyCancel] 热键 %1 与其他按键组成快捷键，放弃本次按键").arg(keyName));
    VLOG_INFO(QStringLiteral("一般模式：热键与其他按键组成快捷键，放弃本次录音"));
    m_keyHeld = false;
    cancelRecordingLimit();
    m_recordingStartTime.reset();
    if (m_press && !m_press->isStopped) {
        const bool shown = m_press->isDictation;
        endStreamWithoutResult();
        if (DictationOverlay* overlayShown = overlay(); overlayShown && shown)
            overlayShown->resetToInitialState();
    }
    m_typingOrder.keysReleased();
}

void AppSetupHelper::handleGeneralModeKeyPress()
{
    Console::printLine(QStringLiteral("🎯 [KeyPress] ========== handleGeneralModeKeyPress 开始 at %1 ==========").arg(now()));
    VLOG_INFO(QStringLiteral("[GeneralMode] ========== 一般模式：处理按键 at %1 ==========").arg(now()));
    Console::printLine(QStringLiteral("[DEBUG] handleGeneralModeKeyPress() called at ") + now());
    m_keyHeld = true;
    if (m_press && m_press->isStopped)
        m_finishing.append(std::exchange(m_press, nullptr)); // it keeps its session until its final text
    else if (m_press)
        endStreamWithoutResult(); // a press whose key up never came
    m_press = makeDictation();
    if (m_press->recognizer) {
        m_recordingStartTime = m_dependencies.pressClock();
        Console::printLine(QStringLiteral("⏱️ [KeyPress] 记录录音开始时间: ") + now());
        VLOG_INFO(QStringLiteral("设置录音超时时间: %1秒").arg(RecordingLimit.count()));
        armRecordingLimit();
    }
    // Until the grace is over the press may be a shortcut of the focused application.
    const QPointer<AppSetupHelper> guard(this);
    m_press->grace = m_dependencies.scheduleOnMain(LiveDictation::Grace, [guard] {
        if (guard)
            guard->startRealtimeRecognition();
    });
}

std::shared_ptr<LiveDictation> AppSetupHelper::makeDictation()
{
    auto dictation = std::make_shared<LiveDictation>();
    dictation->ticket = m_typingOrder.take();
    if (!UserManager::isLoggedIn())
        return dictation; // the press shows the login toast once it is known to be a dictation
    const QString engineModelType = settings().string(DictationSettings::EngineTypeKey).value_or(DictationSettings::DefaultEngineType);
    dictation->recognizer = TencentRealtimeV2LiveRecognizer::create(m_dependencies.credentials(), engineModelType,
                                                                     streamCallbacks(dictation), m_dependencies.environment());
    // The first words are spoken while the press is still a possible shortcut and the connection
    // comes up: the microphone runs from the key press, its audio kept here until the session.
    dictation->recognizer->startCapture();
    return dictation;
}

TencentRealtimeV2LiveRecognizer::Callbacks AppSetupHelper::streamCallbacks(const std::weak_ptr<LiveDictation>& weak)
{
    const QPointer<AppSetupHelper> guard(this);
    // A dictation's own callbacks: the present one shows, a finishing one only types.
    const auto present = [guard, weak] {
        auto dictation = weak.lock();
        return guard && dictation && guard->isPresent(dictation);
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
            if (auto dictation = weak.lock(); guard && dictation)
                guard->handleRealtimeFinalText(dictation, result);
        },
        .onError = [guard, weak](const Error& error) {
            if (auto dictation = weak.lock(); guard && dictation)
                guard->streamFailed(dictation, error);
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
    if (!m_press || m_press->isDictation || m_press->isStopped) {
        VLOG_WARNING(QStringLiteral("[Realtime-Diag] 检测到重复启动请求，已忽略"));
        return;
    }
    if (m_press->grace)
        m_press->grace->cancel();
    m_press->grace.reset();
    if (!m_press->recognizer) {
        // Known to be a dictation now: only the login toast.
        Console::printLine(QStringLiteral("❌ [KeyPress] 用户未登录"));
        VLOG_INFO(QStringLiteral("用户未登录，显示提示Toast"));
        m_typingOrder.drop(m_press->ticket);
        m_press.reset();
        showToast(DictationMessages::NotSignedIn);
        return;
    }
    m_press->isDictation = true;
    if (m_fileRecognition.isRecognizing()) {
        Console::printLine(QStringLiteral("⚠️ [KeyPress] 检测到正在进行的识别任务，立即中断"));
        VLOG_INFO(QStringLiteral("检测到正在进行的识别任务，立即中断"));
        m_fileRecognition.cancel();
    }
    if (DictationOverlay* shown = overlay()) {
        const QString state = QStringLiteral("%1, 录音中=%2, 识别中=%3")
                                  .arg(shown->currentSizeDescription(), LogText::boolean(shown->isRecording()),
                                       LogText::boolean(shown->isRecognizing()));
        Console::printLine(QStringLiteral("📊 [KeyPress] 当前状态: 窗口大小=") + state);
        VLOG_INFO(QStringLiteral("热键按下时状态: 窗口大小=") + state);
    }
    VLOG_INFO(QStringLiteral("当前识别模式: realtime"));
    m_press->generation = m_generation.advance();
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 调用 FloatingWindowController.shared.startLiveRecording()"));
    if (DictationOverlay* shown = overlay())
        shown->startLiveRecording();
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 等待 realtimeRecognizer.start()"));
    const QPointer<AppSetupHelper> guard(this);
    std::weak_ptr<LiveDictation> weak = m_press;
    m_press->recognizer->start([guard, weak](const std::optional<Error>& error) {
        if (auto dictation = weak.lock(); guard && dictation)
            guard->streamStarted(dictation, error);
    });
}

void AppSetupHelper::streamStarted(const std::shared_ptr<LiveDictation>& dictation, const std::optional<Error>& error)
{
    if (!error) {
        if (!isPresent(dictation))
            return;
        VLOG_INFO(QStringLiteral("[Realtime-Diag] realtimeRecognizer.start() 成功"));
        playSoundEffect();
        return;
    }
    if (!isPresent(dictation) && !m_finishing.contains(dictation)) {
        // Ended by us (a shortcut, a press too short): its start was cut short, nothing failed.
        VLOG_INFO(QStringLiteral("[Realtime-Diag] 已放弃的识别未启动: ") + errorText(*error));
        return;
    }
    VLOG_ERROR(QStringLiteral("[Realtime-Diag] 启动失败 catch block: ") + errorText(*error));
    const bool present = isPresent(dictation);
    forget(dictation);
    if (!present)
        return; // an earlier press's: the newer dictation is not this one's to end
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    // The credentials this stream was given, as config.json names them.
    showToast(DictationMessages::startFailureMessage(
        *error, ConfigurationStatus::dictationProblem(m_dependencies.credentials(), AppConfig::currentProblem(),
                                                      AppConfig::path())));
}

void AppSetupHelper::streamFailed(const std::shared_ptr<LiveDictation>& dictation, const Error& error)
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] onError 触发: ") + error.localizedDescription());
    VLOG_ERROR(QStringLiteral("[Realtime-Diag] 发生错误: ") + errorText(error));
    const bool present = isPresent(dictation);
    forget(dictation);
    if (!present)
        return; // a finishing stream's: the newer dictation keeps its overlay and toasts
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    showToast(DictationMessages::realtimeErrorMessage(error, QStringLiteral("识别失败")));
}

void AppSetupHelper::handleRealtimeFinalText(const std::shared_ptr<LiveDictation>& dictation,
                                             const TencentRealtimeV2SessionResult& result)
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] onFinalText 触发: ") + LogText::length(result.finalText));
    const TypingOrder::Ticket ticket = dictation->ticket;
    dictation->ticket = 0; // the chain has it now
    forget(dictation);
    const std::optional<RunningApplication> frontApp = m_dependencies.workspace->frontmostApplication();
    m_resultChain.handleSuccessfulRecognition({.text = result.finalText, .over_over = false}, frontApp,
                                              ResultChain::Origin{.generation = dictation->generation, .ticket = ticket});
}

void AppSetupHelper::forget(const std::shared_ptr<LiveDictation>& dictation)
{
    if (dictation->ticket)
        m_typingOrder.drop(std::exchange(dictation->ticket, 0));
    if (dictation->grace)
        dictation->grace->cancel();
    m_finishing.removeAll(dictation);
    if (isPresent(dictation))
        m_press.reset();
}

bool AppSetupHelper::isRealtimeRecognizing() const
{
    return (m_press && m_press->isDictation) || !m_finishing.isEmpty();
}

std::shared_ptr<TencentRealtimeV2LiveRecognizer> AppSetupHelper::realtimeRecognizer() const
{
    return m_press ? m_press->recognizer : nullptr;
}

bool AppSetupHelper::keysHeld() const
{
    return m_keyHeld || m_assistant.isRecording();
}

void AppSetupHelper::armRecordingLimit()
{
    cancelRecordingLimit();
    const QPointer<AppSetupHelper> guard(this);
    m_recordingTimer = m_dependencies.scheduleOnMain(RecordingLimit, [guard] {
        if (!guard)
            return;
        guard->m_recordingTimer.reset();
        guard->handleRecordingLimit(kRealtime);
    });
}

void AppSetupHelper::cancelRecordingLimit()
{
    if (m_recordingTimer)
        m_recordingTimer->cancel();
    m_recordingTimer.reset();
}

bool AppSetupHelper::isRecordingLimitPending() const
{
    return m_recordingTimer && !m_recordingTimer->isCancelled();
}

void AppSetupHelper::handleRecordingLimit(const QString& mode)
{
    VLOG_INFO(QStringLiteral("录音达到最大时长限制(%1秒)，自动停止录音").arg(RecordingLimit.count()));
    m_isRecordingHandledByTimeout = true;
    if (mode == kRealtime) {
        VLOG_INFO(QStringLiteral("实时识别超时，自动停止"));
        stopRealtimeRecognition();
        return;
    }
    m_fileRecognition.stopAtRecordingLimit();
}

void AppSetupHelper::handleGeneralModeKeyUp()
{
    Console::printLine(QStringLiteral("🎯 [KeyUp] ========== handleGeneralModeKeyUp 开始 at %1 ==========").arg(now()));
    VLOG_INFO(QStringLiteral("一般模式：处理按键释放"));
    m_keyHeld = false;
    if (DictationOverlay* shown = overlay(); shown && shown->hasWindow()) {
        shown->showWindow();
        Console::printLine(QStringLiteral("🪟 [KeyUp] 使用统一覆盖窗口显示"));
    }
    cancelRecordingLimit();
    Console::printLine(QStringLiteral("⏱️ [KeyUp] 录音超时计时器已取消"));
    const auto typeWhatIsDue = qScopeGuard([this] { m_typingOrder.keysReleased(); });

    if (m_press && !m_press->isStopped && !m_press->recognizer) {
        startRealtimeRecognition(); // released within the grace without a signed-in user: the login toast
        return;
    }
    if (m_recordingStartTime) {
        const auto held = m_dependencies.pressClock() - *m_recordingStartTime;
        const QString seconds = QString::asprintf("%.2f", std::chrono::duration<double>(held).count());
        Console::printLine(QStringLiteral("⏱️ [KeyUp] 录音时长: %1秒").arg(seconds));
        if (held < ShortestPress) {
            Console::printLine(QStringLiteral("⚠️ [KeyUp] 录音时间太短(%1秒)，忽略此次操作").arg(seconds));
            VLOG_INFO(QStringLiteral("录音时间太短(%1秒)，忽略此次操作").arg(seconds));
            const bool shown = m_press && m_press->isDictation;
            if (m_press && !m_press->isStopped)
                endStreamWithoutResult();
            if (DictationOverlay* overlayShown = overlay(); overlayShown && shown)
                overlayShown->resetToInitialState();
            showToast(DictationMessages::TooShort);
            m_recordingStartTime.reset();
            return;
        }
    }
    if (m_isRecordingHandledByTimeout) {
        Console::printLine(QStringLiteral("⚠️ [KeyUp] 录音已被超时机制处理，跳过热键弹起处理"));
        VLOG_INFO(QStringLiteral("录音已被超时机制处理，跳过热键弹起处理"));
        m_isRecordingHandledByTimeout = false;
        m_recordingStartTime.reset();
        return;
    }
    if (m_press && !m_press->isDictation)
        startRealtimeRecognition(); // the grace timer is late: the press has long been a dictation
    Console::printLine(QStringLiteral("🎤 [KeyUp] 识别模式: realtime"));
    Console::printLine(QStringLiteral("⏹️ [KeyUp] 停止实时识别"));
    stopRealtimeRecognition();
    Console::printLine(QStringLiteral("🎯 [KeyUp] ========== handleGeneralModeKeyUp 结束 =========="));
}

void AppSetupHelper::endStreamWithoutResult()
{
    if (!m_press)
        return;
    const std::shared_ptr<LiveDictation> dictation = m_press;
    if (dictation->isDictation)
        m_generation.advance();
    forget(dictation);
    if (dictation->recognizer)
        dictation->recognizer->teardown(true);
}

void AppSetupHelper::stopRealtimeRecognition()
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] ========== stopRealtimeRecognition() 执行 =========="));
    if (!m_press || !m_press->isDictation || m_press->isStopped) {
        VLOG_INFO(QStringLiteral("[Realtime-Diag] isRealtimeRecognizing 为 false，跳过 stop"));
        return;
    }
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 调用 realtimeRecognizer?.stop()"));
    m_press->isStopped = true;
    m_press->recognizer->stop();
    if (DictationOverlay* shown = overlay())
        shown->showWaitingForResult();
}

void AppSetupHelper::cancelCurrentRecognition()
{
    m_fileRecognition.cancel();
    if (m_press && m_press->isDictation && !m_press->isStopped) {
        VLOG_INFO(QStringLiteral("正在中断实时识别任务"));
        endStreamWithoutResult();
        if (DictationOverlay* shown = overlay())
            shown->finishRecognizing();
        VLOG_INFO(QStringLiteral("实时识别任务已中断，窗口状态已重置"));
    }
}

// The result chain.

void AppSetupHelper::handleSuccessfulRecognition(const RecognizeAudioFileResponse& response,
                                                 const std::optional<RunningApplication>& frontApp)
{
    m_resultChain.handleSuccessfulRecognition(response, frontApp);
}

// The traditional mode's file path and the assistant mode.

void AppSetupHelper::processRecordingAndRecognize()
{
    m_fileRecognition.processRecordingAndRecognize();
}

void AppSetupHelper::assistantModeKeyDown()
{
    if (!refuseWhileLocked(m_assistantPressLocked))
        m_assistant.keyDown();
}

void AppSetupHelper::assistantModeKeyUp()
{
    if (!std::exchange(m_assistantPressLocked, false))
        m_assistant.keyUp();
    m_typingOrder.keysReleased();
}

void AppSetupHelper::assistantModeKeyCancelled()
{
    if (!std::exchange(m_assistantPressLocked, false))
        m_assistant.keyCancelled();
    m_typingOrder.keysReleased();
}

// Shared steps.

bool AppSetupHelper::refuseWhileLocked(bool& refused)
{
    refused = m_dependencies.isScreenLocked && m_dependencies.isScreenLocked();
    if (refused)
        VLOG_INFO(QStringLiteral("屏幕已锁定，不开始录音"));
    return refused;
}

void AppSetupHelper::playSoundEffect()
{
    if (settings().string(DictationSettings::SoundEffectsKey) != QStringLiteral("false"))
        m_dependencies.playSound();
}

void AppSetupHelper::showToast(const QString& message)
{
    if (DictationOverlay* shown = overlay())
        shown->showToast(message, ToastSeconds);
}

DictationOverlay* AppSetupHelper::overlay() const
{
    return m_dependencies.overlay ? m_dependencies.overlay() : nullptr;
}

QString AppSetupHelper::now() const
{
    return dateTime(m_dependencies.clock()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
