/*
 * Loads ContentView.qml into a hidden window titled with the product's name, gives it a new
 * ContentViewModel made with that window, and sets the minimum size before handing the window
 * over.
 */
#include "MainWindowContent.h"

#include "qml/mainwindow/PageWindow.h"
#include "ui/mainwindow/ContentViewModel.h"
#include "util/ProductName.h"

#include <QQuickView>

namespace MainWindowContent {

std::unique_ptr<QQuickView> create()
{
    std::unique_ptr<QQuickView> view = PageWindow::create(QStringLiteral("ContentView.qml"), ProductDisplayName,
                                                          [](QObject* window) {
        return QVariantMap{{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(new ContentViewModel(window))}};
    });
    view->setMinimumSize(MinimumSize);
    return view;
}

} // namespace MainWindowContent
