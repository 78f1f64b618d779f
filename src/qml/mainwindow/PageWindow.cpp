/*
 * Builds a hidden QQuickView for one component of the module: the engine is prepared and the
 * initial properties set before the source, since loading it uses both.
 */
#include "PageWindow.h"

#include "qml/UiModule.h"
#include "qml/kit/WindowTextures.h"

#include <QQuickView>

namespace PageWindow {

std::unique_ptr<QQuickView> create(const QString& component, const QString& title,
                                   const InitialProperties& initialProperties)
{
    auto view = std::make_unique<QQuickView>();
    UiModule::prepare(*view->engine());
    if (initialProperties)
        view->setInitialProperties(initialProperties(view.get()));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(UiModule::componentUrl(component));
    view->setTitle(title);
    // Destroying this window then makes the other exposed ones draw, which lets its textures go.
    WindowTextures::releaseWhenDestroyed(*view);
    return view;
}

} // namespace PageWindow
