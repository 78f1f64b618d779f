#include "MainWindowHost.h"

#include "qml/UiModule.h"
#include "ui/ContentViewModel.h"
#include "ui/WindowSizing.h"
#include "util/ProductName.h"

#include <QQuickView>

namespace MainWindowHost {

std::unique_ptr<QQuickView> open()
{
    auto view = std::make_unique<QQuickView>();
    UiModule::prepare(*view->engine());
    auto* viewModel = new ContentViewModel(view.get());
    view->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(viewModel)}});
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(UiModule::componentUrl(QStringLiteral("ContentView.qml")));
    view->setTitle(ProductDisplayName);
    view->setMinimumSize(MinimumSize);
    WindowSizing::resizeWithinScreen(*view, PreferredSize);
    view->show();
    return view;
}

} // namespace MainWindowHost
