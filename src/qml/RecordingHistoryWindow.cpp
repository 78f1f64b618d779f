/*
 * Opens RecordingHistoryView.qml through PageWindow::open(), asking for 900 by 760 and passing no
 * initial properties.
 */
#include "RecordingHistoryWindow.h"

#include "qml/PageWindow.h"

#include <QQuickView>

namespace RecordingHistoryWindow {

std::unique_ptr<QQuickView> open()
{
    return PageWindow::open(QStringLiteral("RecordingHistoryView.qml"), QStringLiteral("录制历史"), QSize(900, 760));
}

} // namespace RecordingHistoryWindow
