/*
 * Opens the main window through PageWindow, which gets a callback supplying the page's view model,
 * then sets the size floor on the returned view.
 */
#include "MainWindowHost.h"

#include "qml/PageWindow.h"
#include "ui/ContentViewModel.h"
#include "util/ProductName.h"

#include <QQuickView>

namespace MainWindowHost {

std::unique_ptr<QQuickView> open()
{
    std::unique_ptr<QQuickView> view = PageWindow::open(QStringLiteral("ContentView.qml"), ProductDisplayName, PreferredSize,
                                                        [](QObject* window) {
        // The model needs the window object, which is first available here; the variant holds a
        // bare pointer and never deletes the model.
        return QVariantMap{{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(new ContentViewModel(window))}};
    });
    view->setMinimumSize(MinimumSize);
    return view;
}

} // namespace MainWindowHost
