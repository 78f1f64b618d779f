/*
 * Carries out the launch steps, the life of the main window and the choices of the status menu. A
 * menu choice typically reads its value from the sender, stores or applies it, and then has the
 * coordinator build the menu again so that its marks match the settings; a hot key choice also
 * registers the shortcuts anew first. The main window is watched through an event filter, which
 * turns a close into a hide. The outside services come in through Dependencies.
 */
#include "AppDelegate.h"

#include "app/AppSetupHelper.h"
#include "app/DictationOverlay.h"
#include "app/MainWindowHost.h"
#include "app/OverlayPosition.h"
#include "localASR/LocalASRService.h"
#include "platform/system/MemoryRelease.h"
#include "services/AudioInputManager.h"
#include "services/FailedUploadRetrying.h"
#include "services/NetworkMonitor.h"
#include "shortcut/Shortcut.h"
#include "util/Console.h"
#include "util/DictationSettings.h"
#include "util/HotkeySettings.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWindow>

namespace {

AppDelegate* applicationDelegate = nullptr; // main thread only

// The row's value; none, with the action's error line, when the sender carries no text.
std::optional<QString> representedText(QAction* sender, const char* missing)
{
    // The type must be a text exactly: a row carrying the number 5 is refused, although QVariant
    // could convert it to "5".
    if (!sender || sender->data().typeId() != QMetaType::QString) {
        VLOG_ERROR(QString::fromUtf8(missing));
        return std::nullopt;
    }
    return sender->data().toString();
}

// The row's value written under the key and logged after the prefix; none, and nothing written,
// when the sender carries no text.
std::optional<QString> storeChoice(QAction* sender, const char* missing, const QString& key, const QString& logPrefix)
{
    const std::optional<QString> value = representedText(sender, missing);
    // An empty result tells the caller that nothing changed, so it skips the rebuild or the new
    // registration.
    if (!value)
        return std::nullopt;
    SettingsManager::set(*value, key);
    VLOG_INFO(logPrefix + *value);
    return value;
}

} // namespace

// The coordinator and the overlay are functions, looked up at each use; the managers are plain
// pointers, fetched as soon as this is called.
AppDelegate::Dependencies AppDelegate::Dependencies::standard()
{
    return {
        .coordinator = [] () -> AppSetupHelper& { return AppSetupHelper::shared(); },
        .inputManager = &AudioInputManager::shared(),
        .localASR = &LocalASRService::shared(),
        .shortcuts = &Shortcut::shared(),
        .overlay = [] { return DictationOverlay::shared(); },
        .showWarning = [](const QString& message, const QString& informativeText) {
            QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::NoButton);
            box.setInformativeText(informativeText);
            box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            box.setWindowModality(Qt::ApplicationModal);
            // Runs a nested event loop, so other events are handled while the caller waits here.
            box.exec();
        },
        .quit = [] { QCoreApplication::quit(); },
    };
}

AppDelegate::AppDelegate(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
}

AppDelegate::~AppDelegate()
{
    // Clears the pointer only if it still names this object: destroying an older delegate must not
    // unregister a newer one.
    if (applicationDelegate == this)
        applicationDelegate = nullptr;
}

AppDelegate* AppDelegate::application()
{
    return applicationDelegate;
}

void AppDelegate::setApplication(AppDelegate* delegate)
{
    applicationDelegate = delegate;
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Called for its effect alone: the first use creates the monitor, and the returned object is
    // not needed here.
    NetworkMonitor::shared();
    if (FailedUploadRetrying* uploads = FailedUploadRetrying::shared())
        uploads->checkAndUploadPendingRecordings();
    Console::printLine(QStringLiteral("[AppDelegate] 检查并上传未完成的录音"));
    // Only the exact text "true" counts; an unset key means online recognition and loads no model.
    if (SettingsManager::defaults().string(DictationSettings::LocalASREnabledKey) == QStringLiteral("true")) {
        VLOG_INFO(QStringLiteral("[AppDelegate] 检测到使用本地识别，开始预加载模型"));
        m_dependencies.localASR->preloadModel();
    }
}

bool AppDelegate::windowShouldClose(QWindow& window)
{
    // Hidden first, so the window is gone from the screen before any deletion takes place.
    window.hide();
    // Nobody dictates into a closed window: its pages give their memory back.
    if (m_ownedMainWindow.get() == &window) {
        window.setObjectName(QString()); // not to be found again while it waits for deletion
        // The owner lets go before the deletion is queued, so the window is not deleted twice. It
        // cannot be deleted on the spot, because this can run inside the window's own close event.
        m_ownedMainWindow.release()->deleteLater();
        MemoryRelease::releaseWithFontsSoon();
    }
    return false;
}

// Ignoring the event and returning true together keep Qt from closing the window; the hiding has
// already happened inside the condition. Other events, and those of other objects, pass through.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == m_mainWindow && !windowShouldClose(*m_mainWindow)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QWindow* AppDelegate::mainWindow() const
{
    return m_mainWindow;
}

void AppDelegate::quitApp()
{
    m_dependencies.quit();
}

void AppDelegate::openMainWindow()
{
    // m_mainWindow is a QPointer and turns null when its window is destroyed, so after that the
    // search below runs again.
    if (m_mainWindow)
        return showMainWindow(*m_mainWindow);
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->objectName() == MainWindowHost::Identity) {
            adopt(*window);
            return showMainWindow(*window);
        }
    }
    // The new window is stored in its owner before it is adopted and shown, so a close is
    // recognised as that of an owned window.
    m_ownedMainWindow = MainWindowHost::makeMainWindow();
    adopt(*m_ownedMainWindow);
    showMainWindow(*m_ownedMainWindow);
}

// Makes the window the one whose close is caught. Qt keeps a filter object once per watched
// object, so adopting the same window again does not double the handling.
void AppDelegate::adopt(QWindow& window)
{
    m_mainWindow = &window;
    window.installEventFilter(this);
}

// Showing alone may leave the window behind others or without the focus, hence the raise and the
// request for activation.
void AppDelegate::showMainWindow(QWindow& window)
{
    window.show();
    window.raise();
    window.requestActivate();
}

void AppDelegate::rebuildMenu()
{
    m_dependencies.coordinator().setupMenuBar(this);
}

// The order counts: the old registrations go first, then the keys are registered from the settings
// just written, and the menu is built last so it shows the result.
void AppDelegate::reregisterShortcuts()
{
    m_dependencies.shortcuts->unregisterAll();
    m_dependencies.coordinator().registerShortcuts();
    rebuildMenu();
}

void AppDelegate::selectLanguage(QAction* sender)
{
    if (storeChoice(sender, "无法获取语言代码", DictationSettings::OutputLanguageKey, QStringLiteral("已选择语言: ")))
        rebuildMenu();
}

// Does not use storeChoice(): the choice is a device, handed to the manager, not a text written
// under a settings key.
void AppDelegate::selectAudioInputDevice(QAction* sender)
{
    const std::optional<QString> identifier = representedText(sender, "无法获取音频输入设备 ID");
    if (!identifier)
        return;
    AudioInputManager& manager = *m_dependencies.inputManager;
    // The menu may be older than the present hardware, so the devices are listed afresh before the
    // identifier is looked up.
    manager.setAvailableDevices(manager.enumerateInputDevices());
    const QList<AudioInputDevice> devices = manager.availableDevices();
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const AudioInputDevice& candidate) { return candidate.id == *identifier; });
    if (device == devices.end()) {
        VLOG_WARNING(QStringLiteral("目标音频输入设备不存在或已断开: ") + *identifier);
    } else {
        manager.selectDevice(*device);
        VLOG_INFO(QStringLiteral("已切换语音输入源: ") + device->name);
    }
    // Also done when the device was not found, so that its stale row can go.
    rebuildMenu();
}

void AppDelegate::refreshAudioInputDevices(QAction*)
{
    const DeviceSelectionResult result = m_dependencies.inputManager->refreshDeviceListAndSyncSelection();
    // A message from the manager takes precedence over the device name; with neither, no usable
    // device was found.
    if (result.message)
        VLOG_INFO(QStringLiteral("[AppDelegate] 刷新语音输入源结果: ") + *result.message);
    else if (result.device)
        VLOG_INFO(QStringLiteral("[AppDelegate] 已刷新语音输入源，当前设备: ") + result.device->name);
    else
        VLOG_WARNING(QStringLiteral("[AppDelegate] 已刷新语音输入源，但未检测到可用设备"));
    rebuildMenu();
}

void AppDelegate::selectGeneralModeHotkey(QAction* sender)
{
    if (storeChoice(sender, "无法获取一般模式热键代码", HotkeySettings::GeneralKey,
                    QStringLiteral("已选择一般模式热键: ")))
        reregisterShortcuts();
}

void AppDelegate::selectHotkey(QAction* sender)
{
    selectGeneralModeHotkey(sender);
}

void AppDelegate::toggleGeneralModeMouseMiddleTrigger(QAction* sender)
{
    // A missing sender counts as off.
    const bool on = sender && sender->isChecked();
    SettingsManager::set(on ? QStringLiteral("true") : QStringLiteral("false"),
                         HotkeySettings::MouseMiddleTriggerKey);
    VLOG_INFO(QStringLiteral("一般模式鼠标中键触发: ") + (on ? QStringLiteral("开启") : QStringLiteral("关闭")));
    reregisterShortcuts();
}

void AppDelegate::selectFloatingWindowPosition(QAction* sender)
{
    const std::optional<QString> name = representedText(sender, "无法获取悬浮窗位置代码");
    if (!name)
        return;
    VLOG_INFO(QStringLiteral("已选择悬浮窗位置: ") + *name);
    // An unknown name becomes bottom centre here, so the anchor that gets stored is one of the
    // six.
    const AnchorPoint anchor = anchorPointForPosition(*name);
    // Without an overlay nobody would store the choice, so it is written directly.
    if (DictationOverlay* overlay = m_dependencies.overlay())
        overlay->setPosition(anchor); // stores it as it moves there
    else
        OverlayPosition::store(anchor);
    rebuildMenu();
}

void AppDelegate::selectRecognitionEngine(QAction* sender)
{
    const std::optional<QString> engine = representedText(sender, "无法获取识别引擎类型");
    if (!engine)
        return;
    // Whatever is not "local" counts as the online engine.
    const bool wantsLocal = *engine == QStringLiteral("local");
    const std::optional<QString> stored = SettingsManager::defaults().string(DictationSettings::LocalASREnabledKey);
    // Leaves when the engine would not change. Stored "true" with "local" chosen returns; stored
    // "false" with "local" goes on. With nothing stored the online engine is taken as current, so
    // only "local" goes on.
    if (stored ? (*stored == QStringLiteral("true")) == wantsLocal : !wantsLocal)
        return;
    // Checked before the setting is written, so a refused switch leaves the stored engine as it
    // was.
    if (wantsLocal && !m_dependencies.localASR->isModelAvailable()) {
        VLOG_WARNING(QStringLiteral("本地模型未就绪，无法切换到本地识别"));
        m_dependencies.showWarning(QStringLiteral("本地模型未就绪"),
                                   QStringLiteral("请先在设置中配置本地模型路径，并确保模型文件已下载"));
        return;
    }
    SettingsManager::set(wantsLocal ? QStringLiteral("true") : QStringLiteral("false"), DictationSettings::LocalASREnabledKey);
    VLOG_INFO(QStringLiteral("已切换识别引擎: ") + *engine);
    // Loading starts at the switch, not at the first dictation; going online gives the model up
    // again.
    if (wantsLocal) {
        VLOG_INFO(QStringLiteral("[AppDelegate] 切换到本地识别，开始预加载模型"));
        m_dependencies.localASR->preloadModel();
    } else {
        VLOG_INFO(QStringLiteral("[AppDelegate] 切换到在线识别，卸载本地模型"));
        m_dependencies.localASR->unloadModel();
    }
    rebuildMenu();
}

void AppDelegate::selectRecordingModeHotkey(QAction*) {}

void AppDelegate::selectLongPressDuration(QAction*) {}

void AppDelegate::selectRecordingMode(QAction*) {}
