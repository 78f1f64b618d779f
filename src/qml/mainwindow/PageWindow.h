#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QObject;
class QQuickView;

// One of the module's pages in a window of its own: the main window's content.
namespace PageWindow {

// Makes the page's initial properties; what it creates may take the window as its parent.
using InitialProperties = std::function<QVariantMap(QObject* window)>;

// The page (a component file of the module) loaded in a new window with that title, not shown
// yet; the page follows the window's size. Main thread.
std::unique_ptr<QQuickView> create(const QString& component, const QString& title,
                                   const InitialProperties& initialProperties = {});

} // namespace PageWindow
