#include "app/CommandLine.h"
#include "app/DictationOverlay.h"
#include "app/MainWindowHost.h"
#include "app/VorlinApp.h"
#include "history/LongRecordingManager.h"
#include "platform/system/ApplicationTermination.h"
#include "platform/system/MemoryRelease.h"
#include "platform/system/SingleInstance.h"
#include "qml/mainwindow/MainWindowContent.h"
#include "qml/overlay/QuickOverlayWindows.h"
#include "qml/tutorial/QuickTutorialWindows.h"
#include "qml/UiModule.h"
#include "services/ToastPresenter.h"
#include "ui/overlay/FloatingWindowController.h"
#include "ui/settings/SettingsDependencies.h"
#include "ui/tutorial/TutorialMVPManager.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QApplication>
#include <QIcon>
#include <QQuickView>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Answered before any window, service or running copy is asked.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<QString> output = CommandLine::immediateOutput(arguments, QStringLiteral(VORLIN_VERSION))) {
        std::fputs(output->toLocal8Bit().constData(), stdout);
        return 0;
    }
    MemoryRelease::startWithoutThreadCaches(argv);
    MemoryRelease::shareArenas();
    UiModule::useBasicStyle();
    UiModule::useSoftwareRenderer();
    QApplication app(argc, argv);
    // Panels and task switchers find the desktop entry of a window by its WM_CLASS, whose class
    // is the application name and which the entry's StartupWMClass names (on X11), or by the
    // desktop file name (on Wayland).
    QApplication::setApplicationName(QStringLiteral(VORLIN_APPLICATION_NAME));
    QApplication::setApplicationVersion(QStringLiteral(VORLIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(VORLIN_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/logo-large.svg")));
    QApplication::setQuitOnLastWindowClosed(false);

    // One copy per desktop login: a second one would type every dictation twice.
    SingleInstance instance(QStringLiteral("vorlin"));
    const SingleInstance::Claim claim = instance.claim();
    if (claim == SingleInstance::Claim::Another)
        return 0;
    // The onboarding's relaunch hands the claim to the new copy.
    SingleInstance::setApplication(&instance);
    VLOG_INFO(QStringLiteral("[App] Vorlin 已启动"));
    // However the application ends, a long recording still running keeps its file and its place
    // in the journal; its upload waits for the next launch.
    const ApplicationTermination termination([] { LongRecordingManager::shared().stopLongRecordingForTermination(); });
    if (claim == SingleInstance::Claim::Unguarded && instance.socketPath().isEmpty())
        VLOG_WARNING(QStringLiteral("[App] 没有只属于本用户的运行目录，不检查是否已有实例在运行"));
    else if (claim == SingleInstance::Claim::Unguarded)
        VLOG_WARNING(QStringLiteral("[App] 无法确认是否已有实例在运行: ") + instance.socketPath());
    // A keyring may wait for an unlock prompt: the login token is read before anyone needs it,
    // off the main thread.
    SettingsManager::defaults().loadSecretsInBackground();

    FloatingWindowController::installWindows(std::make_unique<QuickOverlayWindows>());
    DictationOverlay::setProvider([] { return &FloatingWindowController::shared(); });
    TutorialMVPManager::installWindows(std::make_unique<QuickTutorialWindows>());
    // The recorder's and the input devices' notices show on the overlay.
    ToastPresenter::setApplication(&FloatingWindowController::shared());
    LongRecordingOverlay::setProvider([] { return &FloatingWindowController::shared(); });
    FailedUploadRetrying::setProvider([] { return &LongRecordingManager::shared(); });
    // The main window shows its pages under the sidebar.
    MainWindowHost::setContentFactory([] { return std::unique_ptr<QWindow>(MainWindowContent::create()); });

    VorlinApp::Dependencies shell = VorlinApp::Dependencies::standard();
    // The settings page registers the hot keys again and rebuilds the status menu through the shell.
    shell.installSettingsHooks = [](VorlinApp::SettingsHooks hooks) {
        SettingsDependencies::installShell({.registerShortcuts = std::move(hooks.registerShortcuts),
                                            .rebuildStatusMenu = std::move(hooks.rebuildStatusMenu)});
    };
    VorlinApp vorlin(std::move(shell));
    QObject::connect(&instance, &SingleInstance::activationRequested, &vorlin,
                     [&vorlin] { vorlin.appDelegate().openMainWindow(); });
    vorlin.launch();
    return QApplication::exec();
}
