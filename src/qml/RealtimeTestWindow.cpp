#include "RealtimeTestWindow.h"

#include "qml/UiModule.h"
#include "ui/TencentRealtimeTestViewModel.h"
#include "ui/WindowSizing.h"

#include <QQuickView>

namespace RealtimeTestWindow {

std::unique_ptr<QQuickView> open()
{
    auto view = std::make_unique<QQuickView>();
    UiModule::prepare(*view->engine());
    auto* viewModel = new TencentRealtimeTestViewModel(view.get());
    view->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(viewModel)}});
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(UiModule::componentUrl(QStringLiteral("TestingView.qml")));
    view->setTitle(QStringLiteral("实时识别测试"));
    WindowSizing::resizeWithinScreen(*view, QSize(960, 900));
    view->show();
    return view;
}

} // namespace RealtimeTestWindow
