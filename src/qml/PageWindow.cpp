/*
 * Builds a QQuickView around one component file of the UI module: create() leaves it hidden, and
 * open() goes on to size and place it on its screen and show it.
 */
#include "PageWindow.h"

#include "platform/WindowSizing.h"
#include "qml/UiModule.h"

#include <QQuickView>

namespace PageWindow {

std::unique_ptr<QQuickView> create(const QString& component, const QString& title,
                                   const InitialProperties& initialProperties)
{
    auto view = std::make_unique<QQuickView>();
    UiModule::prepare(*view->engine());
    // The properties go in before setSource(), which creates the root object with them; set
    // afterwards, they would miss its creation.
    if (initialProperties)
        view->setInitialProperties(initialProperties(view.get()));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(UiModule::componentUrl(component));
    view->setTitle(title);
    return view;
}

std::unique_ptr<QQuickView> open(const QString& component, const QString& title, QSize size,
                                 const InitialProperties& initialProperties)
{
    std::unique_ptr<QQuickView> view = create(component, title, initialProperties);
    WindowSizing::centreWithinScreen(*view, size);
    view->show();
    return view;
}

} // namespace PageWindow
