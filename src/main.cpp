#include "history/LongRecordingManager.h"
#include "qml/UiModule.h"
#include "services/NetworkMonitor.h"
#include "ui/TencentRealtimeTestViewModel.h"
#include "util/Logger.h"

#include <QApplication>
#include <QQuickView>

#include <memory>

namespace {

// The real-time recognition test page in a window of its own; closing it quits. Until the main
// window exists it is the one page the application shows.
std::unique_ptr<QQuickView> openRealtimeTestPage()
{
    auto view = std::make_unique<QQuickView>();
    UiModule::prepare(*view->engine());
    auto* viewModel = new TencentRealtimeTestViewModel(view.get());
    view->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(viewModel)}});
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(UiModule::componentUrl(QStringLiteral("TestingView.qml")));
    view->setTitle(QStringLiteral("实时识别测试"));
    view->resize(960, 900);
    view->show();
    QApplication::setQuitOnLastWindowClosed(true);
    return view;
}

} // namespace

int main(int argc, char* argv[])
{
    UiModule::useBasicStyle();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlin"));
    QApplication::setQuitOnLastWindowClosed(false);
    VLOG_INFO(QStringLiteral("[App] Vorlin started"));
    FailedUploadRetrying::setProvider([] { return &LongRecordingManager::shared(); });
    // Launch steps of the application shell, until it exists: follow the connection (a return
    // retries failed uploads) and resume unfinished uploads.
    NetworkMonitor::shared();
    LongRecordingManager::shared().checkAndUploadPendingRecordings();
    const std::unique_ptr<QQuickView> realtimeTestPage = openRealtimeTestPage();
    return QApplication::exec();
}
