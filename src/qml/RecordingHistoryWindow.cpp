#include "RecordingHistoryWindow.h"

#include "qml/UiModule.h"
#include "ui/WindowSizing.h"

#include <QQuickView>

namespace RecordingHistoryWindow {

std::unique_ptr<QQuickView> open()
{
    auto view = std::make_unique<QQuickView>();
    UiModule::prepare(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(UiModule::componentUrl(QStringLiteral("RecordingHistoryView.qml")));
    view->setTitle(QStringLiteral("录制历史"));
    WindowSizing::resizeWithinScreen(*view, QSize(900, 760));
    view->show();
    return view;
}

} // namespace RecordingHistoryWindow
