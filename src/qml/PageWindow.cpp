#include "PageWindow.h"

#include "qml/UiModule.h"
#include "ui/WindowSizing.h"

#include <QQuickView>

namespace PageWindow {

std::unique_ptr<QQuickView> open(const QString& component, const QString& title, QSize size,
                                 const InitialProperties& initialProperties)
{
    auto view = std::make_unique<QQuickView>();
    UiModule::prepare(*view->engine());
    if (initialProperties)
        view->setInitialProperties(initialProperties(view.get()));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(UiModule::componentUrl(component));
    view->setTitle(title);
    WindowSizing::resizeWithinScreen(*view, size);
    view->show();
    return view;
}

} // namespace PageWindow
