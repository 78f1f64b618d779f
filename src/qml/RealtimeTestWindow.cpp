/*
 * Loads TestingView.qml through PageWindow::create(), whose callback runs before the load and
 * makes the page's view model with the window as its argument.
 */
#include "RealtimeTestWindow.h"

#include "qml/PageWindow.h"
#include "ui/TencentRealtimeTestViewModel.h"

#include <QQuickView>

namespace RealtimeTestWindow {

std::unique_ptr<QQuickView> create()
{
    return PageWindow::create(QStringLiteral("TestingView.qml"), QStringLiteral("实时识别测试"), [](QObject* window) {
        return QVariantMap{{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(new TencentRealtimeTestViewModel(window))}};
    });
}

} // namespace RealtimeTestWindow
