#include "AppSetupHelper.h"

#include "api/AIAssistantService.h"
#include "api/APIResponseError.h"
#include "api/QASRService.h"
#include "api/RewriteTextService.h"
#include "api/TranslationService.h"
#include "app/AppDelegate.h"
#include "app/DictationMessages.h"
#include "app/DictationOverlay.h"
#include "app/StartupDefaults.h"
#include "app/StatusMenuBuilder.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveRecognizer.h"
#include "audio/AudioRecorder.h"
#include "localASR/LocalASRService.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusItem.h"
#include "services/AudioInputManager.h"
#include "services/PermissionManager.h"
#include "services/UserManager.h"
#include "shortcut/GeneralHotkey.h"
#include "shortcut/HotkeyType.h"
#include "shortcut/MouseMiddleTriggerManager.h"
#include "shortcut/Shortcut.h"
#include "util/AppConfig.h"
#include "util/AudioPlayer.h"
#include "util/Console.h"
#include "util/FileUtils.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/HotkeySettings.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"
#include "util/Uuid.h"
#include "util/WordCount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace {

using std::chrono::milliseconds;

const QString kRealtime = QStringLiteral("realtime");
const QString kEngineTypeKey = QStringLiteral("/vorlin/current_qasr_type");
const QString kOutputLanguageKey = QStringLiteral("/vorlin/output/language");
const QString kCorrectionKey = QStringLiteral("/vorlin/text_correction/enabled");
constexpr qsizetype kSmallestRecognizedFile = 10240;

SettingsStore& settings()
{
    return SettingsManager::defaults();
}

QString errorText(const Error& error)
{
    return APIResponseError::textualForm(error);
}

// The output language to translate to or ask for: none when the setting is absent, empty,
// "default" or "null".
std::optional<QString> outputLanguage()
{
    const std::optional<QString> language = settings().string(kOutputLanguageKey);
    if (!language || language->isEmpty() || *language == QStringLiteral("default") || *language == QStringLiteral("null"))
        return std::nullopt;
    return language;
}

// A reply's text; none when it is absent or empty.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The registry number of a stored key-type name; the fallback for a name outside the table.
int keyTypeNumber(const QString& name, int fallback)
{
    const HotkeyType* type = HotkeyType::named(name);
    return type ? type->number : fallback;
}

std::optional<QString> bundleIdentifier(const std::optional<RunningApplication>& application)
{
    return application ? nonEmpty(application->bundleIdentifier) : std::nullopt;
}

std::optional<QString> localizedName(const std::optional<RunningApplication>& application)
{
    return application ? nonEmpty(application->localizedName) : std::nullopt;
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
      m_reporter({
          .toasts = [this]() -> ToastPresenter* { return overlay(); },
          .now = [this] { return dateTime(m_dependencies.clock()); },
      }),
      m_automaticEnter({
          .scheduleOnMain = m_dependencies.scheduleOnMain,
          .workspace = m_dependencies.workspace,
          .keys = m_dependencies.keys,
      })
{
    setupAudioInputObserver();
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
    if (m_realtimeRecognizer)
        m_realtimeRecognizer->teardown(true);
    discardAssistantRecording();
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
        if (m_isRealtimeRecognizing || m_assistantRecorder) {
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
    if (m_statusItem)
        setupMenuBar(m_currentAppDelegate);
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

void AppSetupHelper::setupAudioInputObserver()
{
    if (m_audioInputMenuObserver)
        return;
    m_audioInputMenuObserver = NotificationCenter::defaultCenter().observe(
        QString::fromLatin1(AudioInputManager::DevicesDidChangeNotification), this,
        [this](const QVariantMap&) { setupMenuBar(nullptr); });
}

AppDelegate* AppSetupHelper::resolveDelegate(AppDelegate* appDelegate) const
{
    if (appDelegate)
        return appDelegate;
    return AppDelegate::application();
}

void AppSetupHelper::setupMenuBar(AppDelegate* appDelegate)
{
    if (!m_statusItem) {
        m_statusItem = m_dependencies.makeStatusItem();
        if (!StatusItem::isHostAvailable())
            VLOG_WARNING(QStringLiteral("桌面没有状态栏托盘（StatusNotifierItem 宿主或系统托盘），状态栏菜单不会显示"));
        m_statusItem->setAction([this] { handleStatusItemButtonClick(); });
        connect(m_statusItem.get(), &StatusItem::menuWillOpen, this, &AppSetupHelper::refillStatusMenu);
    }
    m_statusItem->setImage(QIcon(QStringLiteral(":/menu2.svg")));
    AppDelegate* delegate = resolveDelegate(appDelegate);
    if (!delegate) {
        VLOG_ERROR(QStringLiteral("无法获取AppDelegate实例"));
        return;
    }
    m_currentAppDelegate = delegate;
    replaceStatusMenu(StatusMenuBuilder::buildStatusMenu(*delegate, *m_dependencies.inputManager, *m_dependencies.shortcuts));
}

void AppSetupHelper::handleStatusItemButtonClick()
{
    AppDelegate* delegate = resolveDelegate(m_currentAppDelegate);
    if (!delegate) {
        VLOG_ERROR(QStringLiteral("无法获取AppDelegate实例"));
        return;
    }
    m_dependencies.inputManager->refreshDeviceListAndSyncSelection();
    replaceStatusMenu(StatusMenuBuilder::buildStatusMenu(*delegate, *m_dependencies.inputManager, *m_dependencies.shortcuts));
    if (m_statusItem)
        m_statusItem->popUpMenu(m_currentStatusMenu.get());
}

void AppSetupHelper::replaceStatusMenu(std::unique_ptr<QMenu> menu)
{
    std::unique_ptr<QMenu> previous = std::exchange(m_currentStatusMenu, std::move(menu));
    // Hosts that draw the menu themselves open the attached one.
    if (m_statusItem)
        m_statusItem->setMenu(m_currentStatusMenu.get());
    if (previous) {
        // Its own action may be running the change that replaces it.
        previous->hide();
        previous.release()->deleteLater();
    }
}

void AppSetupHelper::refillStatusMenu()
{
    AppDelegate* delegate = resolveDelegate(m_currentAppDelegate);
    QMenu* menu = m_currentStatusMenu.get();
    if (!delegate || !menu)
        return;
    // The host shows this very menu: its rows are built afresh in place.
    menu->clear();
    for (QMenu* submenu : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    StatusMenuBuilder::fillStatusMenu(*menu, *delegate, *m_dependencies.inputManager, *m_dependencies.shortcuts);
}

// The general-mode hot key and the real-time stream.

void AppSetupHelper::generalModeKeyDown(const QString& keyName)
{
    m_isRecordingHandledByTimeout = false;
    Console::printLine(QStringLiteral("🔽 [KeyDown] ========== 按键按下 at %1 ==========").arg(now()));
    Console::printLine(QStringLiteral("🔽 [KeyDown] 热键类型: ") + keyName);
    handleGeneralModeKeyPress();
}

void AppSetupHelper::generalModeKeyUp(const QString& keyName)
{
    Console::printLine(QStringLiteral("🔼 [KeyUp] ========== 按键松开 at %1 ==========").arg(now()));
    Console::printLine(QStringLiteral("🔼 [KeyUp] 热键类型: ") + keyName);
    handleGeneralModeKeyUp();
}

void AppSetupHelper::generalModeKeyCancelled(const QString& keyName)
{
    Console::printLine(QStringLiteral("🚫 [KeyCancel] 热键 %1 与其他按键组成快捷键，放弃本次按键").arg(keyName));
    VLOG_INFO(QStringLiteral("一般模式：热键与其他按键组成快捷键，放弃本次录音"));
    cancelRecordingLimit();
    m_recordingStartTime.reset();
    if (!m_isRealtimeRecognizing)
        return;
    endStreamWithoutResult();
    if (DictationOverlay* shown = overlay())
        shown->resetToInitialState();
}

void AppSetupHelper::handleGeneralModeKeyPress()
{
    Console::printLine(QStringLiteral("🎯 [KeyPress] ========== handleGeneralModeKeyPress 开始 at %1 ==========").arg(now()));
    VLOG_INFO(QStringLiteral("[GeneralMode] ========== 一般模式：处理按键 at %1 ==========").arg(now()));
    Console::printLine(QStringLiteral("[DEBUG] handleGeneralModeKeyPress() called at ") + now());
    if (!UserManager::isLoggedIn()) {
        Console::printLine(QStringLiteral("❌ [KeyPress] 用户未登录"));
        VLOG_INFO(QStringLiteral("用户未登录，显示提示Toast"));
        showToast(DictationMessages::NotSignedIn);
        return;
    }
    m_recordingStartTime = m_dependencies.pressClock();
    Console::printLine(QStringLiteral("⏱️ [KeyPress] 记录录音开始时间: ") + now());
    if (m_isCurrentlyRecognizing || m_isRealtimeRecognizing) {
        Console::printLine(QStringLiteral("⚠️ [KeyPress] 检测到正在进行的识别任务，立即中断"));
        VLOG_INFO(QStringLiteral("检测到正在进行的识别任务，立即中断"));
        cancelCurrentRecognition();
    }
    if (DictationOverlay* shown = overlay()) {
        const QString state = QStringLiteral("%1, 录音中=%2, 识别中=%3")
                                  .arg(shown->currentSizeDescription(), LogText::boolean(shown->isRecording()),
                                       LogText::boolean(shown->isRecognizing()));
        Console::printLine(QStringLiteral("📊 [KeyPress] 当前状态: 窗口大小=") + state);
        VLOG_INFO(QStringLiteral("热键按下时状态: 窗口大小=") + state);
    }
    VLOG_INFO(QStringLiteral("当前识别模式: realtime"));
    startRealtimeRecognition();
    VLOG_INFO(QStringLiteral("设置录音超时时间: %1秒").arg(RecordingLimit.count()));
    armRecordingLimit();
}

void AppSetupHelper::startRealtimeRecognition()
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] ========== startRealtimeRecognition() 开始执行 =========="));
    if (m_isRealtimeRecognizing) {
        VLOG_WARNING(QStringLiteral("[Realtime-Diag] 检测到重复启动请求，已忽略"));
        return;
    }
    m_isRealtimeRecognizing = true;
    const quint64 generation = advanceGeneration();
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 调用 FloatingWindowController.shared.startLiveRecording()"));
    if (DictationOverlay* shown = overlay())
        shown->startLiveRecording();
    const QString engineModelType = settings().string(kEngineTypeKey).value_or(QStringLiteral("16k_zh_en_2.0"));

    const QPointer<AppSetupHelper> guard(this);
    // Only the stream of the current dictation reaches the coordinator.
    const auto current = [guard, generation] { return guard && guard->isCurrent(generation); };
    TencentRealtimeV2LiveRecognizer::Callbacks callbacks{
        .onStateChange = [current](const QString& state) {
            if (current())
                VLOG_INFO(QStringLiteral("[Realtime-Diag] 状态变更: ") + state);
        },
        .onPartialText = [guard, current](const QString& text) {
            if (!current())
                return;
            VLOG_INFO(QStringLiteral("[Realtime-Diag] onPartialText 触发: ") + LogText::length(text));
            if (DictationOverlay* shown = guard->overlay())
                shown->updateLiveText(text);
        },
        .onFinalText = [guard, current](const TencentRealtimeV2SessionResult& result) {
            if (current())
                guard->handleRealtimeFinalText(result);
        },
        .onError = [guard, generation](const Error& error) {
            if (guard)
                guard->streamFailed(generation, error);
        },
        .onVoiceId = [current](const QString& voiceId) {
            if (current())
                VLOG_INFO(QStringLiteral("[Realtime-Diag] Voice ID: ") + voiceId);
        },
    };
    m_realtimeRecognizer = TencentRealtimeV2LiveRecognizer::create(m_dependencies.credentials(), engineModelType,
                                                                   std::move(callbacks), m_dependencies.environment());
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 等待 realtimeRecognizer.start()"));
    m_realtimeRecognizer->start([guard, generation](const std::optional<Error>& error) {
        if (guard)
            guard->streamStarted(generation, error);
    });
}

void AppSetupHelper::streamStarted(quint64 generation, const std::optional<Error>& error)
{
    if (!error) {
        if (!isCurrent(generation))
            return;
        VLOG_INFO(QStringLiteral("[Realtime-Diag] realtimeRecognizer.start() 成功"));
        playSoundEffect();
        return;
    }
    VLOG_ERROR(QStringLiteral("[Realtime-Diag] 启动失败 catch block: ") + errorText(*error));
    if (!isCurrent(generation))
        return; // a cancelled stream's start: the newer dictation is not this one's to end
    m_isRealtimeRecognizing = false;
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    showToast(DictationMessages::realtimeErrorMessage(*error, QStringLiteral("启动失败")));
}

void AppSetupHelper::streamFailed(quint64 generation, const Error& error)
{
    if (!isCurrent(generation))
        return;
    VLOG_INFO(QStringLiteral("[Realtime-Diag] onError 触发: ") + error.localizedDescription());
    m_isRealtimeRecognizing = false;
    VLOG_ERROR(QStringLiteral("[Realtime-Diag] 发生错误: ") + errorText(error));
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    showToast(DictationMessages::realtimeErrorMessage(error, QStringLiteral("识别失败")));
}

void AppSetupHelper::handleRealtimeFinalText(const TencentRealtimeV2SessionResult& result)
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] onFinalText 触发: ") + LogText::length(result.finalText));
    m_isRealtimeRecognizing = false;
    const std::optional<RunningApplication> frontApp = m_dependencies.workspace->frontmostApplication();
    handleSuccessfulRecognition({.text = result.finalText, .over_over = false}, frontApp);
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
    AudioRecorder& recorder = *m_dependencies.recorder;
    const bool kept = recorder.stopRecording();
    recorder.setOnAudioSamplesReceived(nullptr);
    if (!kept) {
        VLOG_WARNING(QStringLiteral("录音超时停止，但录音失败"));
        const auto reason = recorder.lastFailureReason();
        recorder.clearLastFailureReason();
        showToast(DictationMessages::recorderFailureMessage(reason));
        return;
    }
    m_dependencies.inputManager->updateLastWorkingDevice();
    processRecordingAndRecognize();
}

void AppSetupHelper::handleGeneralModeKeyUp()
{
    Console::printLine(QStringLiteral("🎯 [KeyUp] ========== handleGeneralModeKeyUp 开始 at %1 ==========").arg(now()));
    VLOG_INFO(QStringLiteral("一般模式：处理按键释放"));
    if (DictationOverlay* shown = overlay(); shown && shown->hasWindow()) {
        shown->showWindow();
        Console::printLine(QStringLiteral("🪟 [KeyUp] 使用统一覆盖窗口显示"));
    }
    cancelRecordingLimit();
    Console::printLine(QStringLiteral("⏱️ [KeyUp] 录音超时计时器已取消"));

    if (m_recordingStartTime) {
        const auto held = m_dependencies.pressClock() - *m_recordingStartTime;
        const QString seconds = QString::asprintf("%.2f", std::chrono::duration<double>(held).count());
        Console::printLine(QStringLiteral("⏱️ [KeyUp] 录音时长: %1秒").arg(seconds));
        if (held < ShortestPress) {
            Console::printLine(QStringLiteral("⚠️ [KeyUp] 录音时间太短(%1秒)，忽略此次操作").arg(seconds));
            VLOG_INFO(QStringLiteral("录音时间太短(%1秒)，忽略此次操作").arg(seconds));
            if (m_isRealtimeRecognizing)
                endStreamWithoutResult();
            if (DictationOverlay* shown = overlay())
                shown->resetToInitialState();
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
    Console::printLine(QStringLiteral("🎤 [KeyUp] 识别模式: realtime"));
    Console::printLine(QStringLiteral("⏹️ [KeyUp] 停止实时识别"));
    stopRealtimeRecognition();
    Console::printLine(QStringLiteral("🎯 [KeyUp] ========== handleGeneralModeKeyUp 结束 =========="));
}

void AppSetupHelper::endStreamWithoutResult()
{
    m_isRealtimeRecognizing = false;
    advanceGeneration();
    if (m_realtimeRecognizer)
        m_realtimeRecognizer->teardown(true);
    m_realtimeRecognizer.reset();
}

void AppSetupHelper::stopRealtimeRecognition()
{
    VLOG_INFO(QStringLiteral("[Realtime-Diag] ========== stopRealtimeRecognition() 执行 =========="));
    if (!m_isRealtimeRecognizing) {
        VLOG_INFO(QStringLiteral("[Realtime-Diag] isRealtimeRecognizing 为 false，跳过 stop"));
        return;
    }
    VLOG_INFO(QStringLiteral("[Realtime-Diag] 调用 realtimeRecognizer?.stop()"));
    if (m_realtimeRecognizer)
        m_realtimeRecognizer->stop();
    if (DictationOverlay* shown = overlay())
        shown->showWaitingForResult();
}

void AppSetupHelper::cancelCurrentRecognition()
{
    if (m_isCurrentlyRecognizing) {
        VLOG_INFO(QStringLiteral("正在中断当前识别任务"));
        advanceGeneration();
        if (m_currentRecognitionTask)
            m_currentRecognitionTask->cancel();
        m_currentRecognitionTask.reset();
        m_isCurrentlyRecognizing = false;
        if (DictationOverlay* shown = overlay())
            shown->finishRecognizing();
        VLOG_INFO(QStringLiteral("识别任务已中断，窗口状态已重置"));
    }
    if (m_isRealtimeRecognizing) {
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
    const std::optional<QString> text = nonEmpty(response.text);
    if (!text) {
        if (DictationOverlay* shown = overlay())
            shown->finishRecognizing();
        VLOG_WARNING(QStringLiteral("识别文本为空"));
        showToast(DictationMessages::NoText);
        return;
    }
    VLOG_INFO(QStringLiteral("识别成功，原始文本: ") + LogText::length(*text));
    const bool correction = settings().boolean(kCorrectionKey);
    const std::optional<QString> targetLanguage = outputLanguage();
    const quint64 generation = m_generation;

    if (!correction) {
        translationStage(generation, *text, response, targetLanguage);
        return;
    }
    VLOG_INFO(QStringLiteral("智能优化功能已启用，开始优化文本"));
    const QPointer<AppSetupHelper> guard(this);
    RewriteTextService().rewriteText(
        *text, bundleIdentifier(frontApp), localizedName(frontApp), QStringLiteral("macos"),
        [guard, generation, text = *text, response, targetLanguage](const Result<RewriteTextResponse>& result) {
            Dispatch::mainAsync([guard, generation, text, response, targetLanguage, result] {
                if (!guard)
                    return;
                QString rewritten = text;
                if (result.ok()) {
                    rewritten = nonEmpty(result.value().text).value_or(text);
                    VLOG_INFO(QStringLiteral("智能优化成功: %1 -> %2").arg(LogText::length(text), LogText::length(rewritten)));
                } else {
                    VLOG_WARNING(QStringLiteral("智能优化失败: %1，使用原始文本").arg(result.error().localizedDescription()));
                }
                guard->translationStage(generation, rewritten, response, targetLanguage);
            });
        });
}

void AppSetupHelper::translationStage(quint64 generation, const QString& text, const RecognizeAudioFileResponse& response,
                                      std::optional<QString> targetLanguage)
{
    if (!targetLanguage) {
        finishAndInsertText(generation, text, response);
        return;
    }
    VLOG_INFO(QStringLiteral("需要翻译，目标语言: ") + *targetLanguage);
    const QPointer<AppSetupHelper> guard(this);
    TranslationService::shared().translateText(
        text, QStringLiteral("macos"), std::nullopt, *targetLanguage,
        [guard, generation, text, response](const Result<std::optional<QString>>& result) {
            Dispatch::mainAsync([guard, generation, text, response, result] {
                if (!guard)
                    return;
                QString translated = text;
                if (result.ok()) {
                    translated = nonEmpty(result.value()).value_or(text);
                    VLOG_INFO(QStringLiteral("翻译成功: %1 -> %2").arg(LogText::length(text), LogText::length(translated)));
                } else {
                    VLOG_WARNING(QStringLiteral("翻译失败: %1，使用识别/改写后的文本").arg(result.error().localizedDescription()));
                }
                guard->finishAndInsertText(generation, translated, response);
            });
        });
}

void AppSetupHelper::finishAndInsertText(quint64 generation, const QString& text, const RecognizeAudioFileResponse& response)
{
    // A newer dictation keeps its overlay; this text is still typed.
    if (DictationOverlay* shown = overlay(); shown && isCurrent(generation))
        shown->finishRecognizing();
    performTextInput(text, response);
    m_automaticEnter.handleOverOverIfNeeded(response);
}

void AppSetupHelper::performTextInput(const QString& text, const RecognizeAudioFileResponse& response)
{
    const TextInsertion::Outcome outcome = typeText(text);
    const int wordCount = countWords(text);
    VLOG_INFO(QStringLiteral("识别文本字数统计: %1").arg(wordCount));
    m_reporter.reportInput(response, outcome.appInfo, outcome.method, wordCount);
}

TextInsertion::Outcome AppSetupHelper::typeText(const QString& text)
{
    TextInsertion::Outcome outcome = m_dependencies.textInput->inputTextToFocusedField(text);
    if (outcome.leftOnClipboard)
        showToast(DictationMessages::LeftOnClipboard);
    return outcome;
}

// The traditional mode's file path.

void AppSetupHelper::processRecordingAndRecognize()
{
    if (settings().string(QStringLiteral("/vorlin/speech/recognition_mode")) == kRealtime) {
        VLOG_INFO(QStringLiteral("实时识别模式，识别已完成"));
        completeRecognition();
        return;
    }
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
    processAudioData(recording.readAll(), *file);
}

void AppSetupHelper::processAudioData(const QByteArray& audioData, const QString&)
{
    if (audioData.size() < kSmallestRecognizedFile) {
        VLOG_INFO(QStringLiteral("音频文件太小(%1 bytes)，跳过识别").arg(audioData.size()));
        if (DictationOverlay* shown = overlay())
            shown->finishRecognizing();
        showToast(DictationMessages::TooShort);
        completeRecognition();
        return;
    }
    const std::optional<RunningApplication> frontApp = m_dependencies.textInput->getFrontmostApp();
    if (frontApp) {
        VLOG_INFO(QStringLiteral("当前前台应用: %1, 进程ID: %2, Bundle ID: %3")
                      .arg(localizedName(frontApp).value_or(QStringLiteral("未知")),
                           QString::number(frontApp->processIdentifier),
                           bundleIdentifier(frontApp).value_or(QStringLiteral("未知"))));
    }
    const std::optional<QString> language = outputLanguage();
    VLOG_INFO(QStringLiteral("outLanguage: ") + language.value_or(QStringLiteral("nil")));
    if (settings().string(QStringLiteral("/vorlin/local_asr/enabled")) == QStringLiteral("true")) {
        VLOG_INFO(QStringLiteral("使用本地语音识别模式"));
        startLocalRecognition(audioData, frontApp);
    } else {
        VLOG_INFO(QStringLiteral("使用云端语音识别模式"));
        startCloudRecognition(audioData, frontApp, language, AutomaticEnter::isEnabled());
    }
}

void AppSetupHelper::startLocalRecognition(const QByteArray& audioData, const std::optional<RunningApplication>& frontApp)
{
    m_isCurrentlyRecognizing = true;
    const quint64 generation = advanceGeneration();
    const QPointer<AppSetupHelper> guard(this);
    LocalASRService::shared().recognizeAudio(audioData, [guard, generation, frontApp](const Result<QString>& text) {
        Dispatch::mainAsync([guard, generation, frontApp, text] {
            if (!guard || !guard->isCurrent(generation))
                return;
            if (!text.ok()) {
                VLOG_ERROR(QStringLiteral("[LocalASR] 本地识别失败: ") + text.error().localizedDescription());
                guard->finishFileRecognition(generation, text.error(), frontApp);
                return;
            }
            VLOG_INFO(QStringLiteral("[LocalASR] 本地识别成功: ") + LogText::length(text.value()));
            guard->finishFileRecognition(generation, RecognizeAudioFileResponse{.text = text.value(), .over_over = false},
                                         frontApp);
        });
    });
}

void AppSetupHelper::startCloudRecognition(const QByteArray& audioData, const std::optional<RunningApplication>& frontApp,
                                           const std::optional<QString>& outLanguage, bool overOver)
{
    m_isCurrentlyRecognizing = true;
    const quint64 generation = advanceGeneration();
    const bool customPrompt = settings().boolean(kCorrectionKey);
    VLOG_INFO(QStringLiteral("[CloudRecognition] 智能优化状态: ") + (customPrompt ? QStringLiteral("启用") : QStringLiteral("未启用")));
    const QPointer<AppSetupHelper> guard(this);
    m_currentRecognitionTask = QASRService::shared().recognizeAudioFile(
        QStringLiteral("m4a"), bundleIdentifier(frontApp).value_or(QString()),
        localizedName(frontApp).value_or(QString()), QStringLiteral("macos"), outLanguage, overOver, customPrompt,
        audioData, [guard, generation, frontApp](const Result<RecognizeAudioFileResponse>& result) {
            Dispatch::mainAsync([guard, generation, frontApp, result] {
                if (guard)
                    guard->finishFileRecognition(generation, result, frontApp);
            });
        });
}

void AppSetupHelper::finishFileRecognition(quint64 generation, const Result<RecognizeAudioFileResponse>& result,
                                           const std::optional<RunningApplication>& frontApp)
{
    if (!isCurrent(generation))
        return; // cancelled by a newer dictation: nothing of it is shown or typed
    m_isCurrentlyRecognizing = false;
    m_currentRecognitionTask.reset();
    if (result.ok())
        handleSuccessfulRecognition(result.value(), frontApp);
    else
        handleFailedRecognition(result.error());
}

void AppSetupHelper::completeRecognition()
{
    playSoundEffect();
    m_isCurrentlyRecognizing = false;
    m_currentRecognitionTask.reset();
    m_isRealtimeRecognizing = false;
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
}

void AppSetupHelper::handleFailedRecognition(const Error& error)
{
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    playSoundEffect();
    showToast(DictationMessages::failureMessage(error));
    VLOG_ERROR(QStringLiteral("语音识别失败: ") + errorText(error));
}

// The assistant mode.

void AppSetupHelper::assistantModeKeyDown()
{
    Console::printLine(QStringLiteral("[DEBUG-HOTKEY] ========== Assistant Mode Pressed DOWN at %1 ==========").arg(now()));
    VLOG_INFO(QStringLiteral("[Hotkey] Assistant Mode Pressed DOWN at ") + now());
    handleAssistantModeKeyPress();
}

void AppSetupHelper::assistantModeKeyUp()
{
    Console::printLine(QStringLiteral("[DEBUG-HOTKEY] ========== Assistant Mode Pressed UP at %1 ==========").arg(now()));
    VLOG_INFO(QStringLiteral("[Hotkey] Assistant Mode Pressed UP at ") + now());
    handleAssistantModeKeyUp();
}

void AppSetupHelper::assistantModeKeyCancelled()
{
    Console::printLine(QStringLiteral("🚫 [KeyCancel] AI 助手热键与其他按键组成快捷键，放弃本次按键"));
    if (!m_isAssistantMode || !m_assistantRecorder)
        return; // no press of its own: a running request goes on
    VLOG_INFO(QStringLiteral("[AssistantMode] 热键与其他按键组成快捷键，放弃本次录音"));
    discardAssistantRecording();
    cleanupAssistantMode();
    if (DictationOverlay* shown = overlay())
        shown->resetToInitialState();
}

void AppSetupHelper::handleAssistantModeKeyPress()
{
    VLOG_INFO(QStringLiteral("[AssistantMode] ========== 热键按下 at %1 ==========").arg(now()));
    Console::printLine(QStringLiteral("[DEBUG] handleAssistantModeKeyPress() called at ") + now());
    // A refused press has no state of its own: a request still running keeps its own.
    if (!UserManager::isLoggedIn()) {
        VLOG_INFO(QStringLiteral("[AssistantMode] 用户未登录"));
        showToast(DictationMessages::NotSignedIn);
        return;
    }
    m_isAssistantMode = true;
    if (m_isCurrentlyRecognizing || m_isRealtimeRecognizing) {
        VLOG_INFO(QStringLiteral("[AssistantMode] 检测到正在进行的识别任务，立即中断"));
        cancelCurrentRecognition();
    }
    m_assistantModeContext = getSelectedTextWithFallback();
    if (m_assistantModeContext) {
        VLOG_INFO(QStringLiteral("[AssistantMode] 检测到选中文本，进入处理模式"));
        VLOG_INFO(QStringLiteral("[AssistantMode] - context: %1 个字符").arg(m_assistantModeContext->size()));
    } else {
        VLOG_INFO(QStringLiteral("[AssistantMode] 未检测到选中文本，进入生成模式"));
    }
    if (DictationOverlay* shown = overlay())
        shown->startRecording();
    startAssistantRecording();
}

std::optional<QString> AppSetupHelper::getSelectedTextWithFallback()
{
    if (std::optional<QString> selected = nonEmpty(m_dependencies.textInput->getSelectedText()))
        return selected;
    return nonEmpty(m_dependencies.textInput->getSelectedTextBySimulatingCopy());
}

void AppSetupHelper::startAssistantRecording()
{
    advanceGeneration();
    ++m_assistantPress;
    discardAssistantRecording(); // a press whose key up never came
    // A recorder and a file of this press's own: a long recording may be using the shared one.
    m_assistantRecorder = m_dependencies.makeAssistantRecorder();
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("vorlin-assistant-%1.m4a").arg(Uuid::newText()));
    m_assistantRecorder->startRecording(path);
    m_assistantRecordingPath = m_assistantRecorder->currentRecordingPath();
}

void AppSetupHelper::discardAssistantRecording()
{
    if (!m_assistantRecorder)
        return;
    m_assistantRecorder->stopRecording();
    m_assistantRecorder.reset();
    QFile::remove(std::exchange(m_assistantRecordingPath, QString()));
}

void AppSetupHelper::handleAssistantModeKeyUp()
{
    VLOG_INFO(QStringLiteral("[AssistantMode] 热键释放"));
    if (!m_isAssistantMode || !m_assistantRecorder) {
        VLOG_INFO(QStringLiteral("[AssistantMode] 非 AI 助手模式，忽略"));
        return;
    }
    VLOG_WARNING(QStringLiteral("[AssistantMode] 旧实时识别主流程已移除，当前回退为传统处理"));
    handleTraditionalAssistantMode();
}

void AppSetupHelper::handleTraditionalAssistantMode()
{
    VLOG_INFO(QStringLiteral("[AssistantMode] 使用传统识别模式"));
    const std::unique_ptr<AudioRecorder> recorder = std::move(m_assistantRecorder);
    const QString path = std::exchange(m_assistantRecordingPath, QString());
    if (!recorder || !recorder->stopRecording()) {
        VLOG_WARNING(QStringLiteral("[AssistantMode] 录音失败，文件过小或无音频数据"));
        std::optional<AudioRecorder::RecordingFailureReason> reason;
        if (recorder) {
            reason = recorder->lastFailureReason();
            recorder->clearLastFailureReason();
        }
        QFile::remove(path);
        showToast(DictationMessages::recorderFailureMessage(reason));
        cleanupAssistantMode();
        return;
    }
    m_dependencies.inputManager->updateLastWorkingDevice();
    if (DictationOverlay* shown = overlay())
        shown->startRecognizing();
    QFile recording(path);
    if (path.isEmpty() || !recording.exists()) {
        failAssistantPress(QStringLiteral("[AssistantMode] 没有找到录音文件"));
        return;
    }
    VLOG_INFO(QStringLiteral("[AssistantMode] 处理录音文件: ") + QFileInfo(path).fileName());
    if (!recording.open(QIODevice::ReadOnly)) {
        failAssistantPress(QStringLiteral("[AssistantMode] 读取音频文件数据失败: ") + recording.errorString());
        QFile::remove(path);
        return;
    }
    const QByteArray audioData = recording.readAll();
    recording.close();
    QFile::remove(path); // sent from memory; nothing of the press stays behind

    const std::optional<RunningApplication> frontApp = m_dependencies.workspace->frontmostApplication();
    const quint64 generation = m_generation;
    const quint64 press = m_assistantPress;
    const QPointer<AppSetupHelper> guard(this);
    AIAssistantService::shared().processWithAudioInstruction(
        audioData, QStringLiteral("m4a"), m_assistantModeContext, bundleIdentifier(frontApp), localizedName(frontApp),
        outputLanguage(), AutomaticEnter::isEnabled(),
        [guard, generation, press](const Result<RecognizeAudioAssistantResponse>& result) {
            Dispatch::mainAsync([guard, generation, press, result] {
                if (!guard)
                    return;
                if (result.ok())
                    guard->assistantAnswered(generation, press, nonEmpty(result.value().text).value_or(QString()));
                else
                    guard->assistantAnswered(generation, press, result.error());
            });
        });
}

void AppSetupHelper::assistantAnswered(quint64 generation, quint64 press, const Result<QString>& answer)
{
    // The overlay this request left recognising collapses, unless a newer press or dictation
    // owns it; an answer of an earlier press is still typed.
    if (DictationOverlay* shown = overlay(); shown && isCurrent(generation))
        shown->finishRecognizing();
    const bool currentPress = press == m_assistantPress;
    if (currentPress && !m_isAssistantMode)
        return;
    if (!answer.ok()) {
        VLOG_ERROR(QStringLiteral("[AssistantMode] AI 处理失败: ") + errorText(answer.error()));
    } else if (!answer.value().isEmpty()) {
        VLOG_INFO(QStringLiteral("[AssistantMode] AI 处理成功"));
        typeText(answer.value());
    } else {
        VLOG_ERROR(QStringLiteral("[AssistantMode] AI 返回结果为空"));
    }
    if (currentPress)
        cleanupAssistantMode();
}

void AppSetupHelper::failAssistantPress(const QString& error)
{
    VLOG_ERROR(error);
    if (DictationOverlay* shown = overlay())
        shown->finishRecognizing();
    cleanupAssistantMode();
}

void AppSetupHelper::cleanupAssistantMode()
{
    VLOG_INFO(QStringLiteral("[AssistantMode] 清理状态"));
    m_isAssistantMode = false;
    m_assistantModeContext.reset();
}

// Shared steps.

void AppSetupHelper::playSoundEffect()
{
    if (settings().string(QStringLiteral("/audio/enable_sound_effects")) != QStringLiteral("false"))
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
