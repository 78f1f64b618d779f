#include "history/LongRecordingManager.h"
#include "qml/QuickOverlayWindows.h"
#include "qml/RealtimeTestWindow.h"
#include "qml/RecordingHistoryWindow.h"
#include "qml/UiModule.h"
#include "services/NetworkMonitor.h"
#include "services/ToastPresenter.h"
#include "ui/FloatingWindowController.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QApplication>
#include <QQuickView>
#include <QtWebEngineQuick>

int main(int argc, char* argv[])
{
    UiModule::useBasicStyle();
    // The history page's web view needs this before the application object exists.
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlin"));
    QApplication::setApplicationVersion(QStringLiteral(VORLIN_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    VLOG_INFO(QStringLiteral("[App] Vorlin 已启动"));
    // A keyring may wait for an unlock prompt: the login token is read before anyone needs it,
    // off the main thread.
    SettingsManager::defaults().loadSecretsInBackground();
    FloatingWindowController::installWindows(std::make_unique<QuickOverlayWindows>());
    // The recorder's and the input devices' notices show on the overlay.
    ToastPresenter::setApplication(&FloatingWindowController::shared());
    LongRecordingOverlay::setProvider([] { return &FloatingWindowController::shared(); });
    FailedUploadRetrying::setProvider([] { return &LongRecordingManager::shared(); });
    // Launch steps of the application shell, until it exists: follow the connection (a return
    // retries failed uploads) and resume unfinished uploads.
    NetworkMonitor::shared();
    LongRecordingManager::shared().checkAndUploadPendingRecordings();
    // Until the main window exists the test page and the recording-history page are the pages
    // the application shows, each in a window of its own: closing the last of them quits.
    const std::unique_ptr<QQuickView> realtimeTestPage = RealtimeTestWindow::open();
    const std::unique_ptr<QQuickView> recordingHistoryPage = RecordingHistoryWindow::open();
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}
