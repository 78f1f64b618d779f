/*
 * Shows a message in an overlay window and leaves appearing and vanishing to the QML root item,
 * whose show and hide functions are called by name. hide() keeps its completion in m_hidden until
 * the root's hidden signal arrives at notifyHidden(). The window itself is closed separately, by
 * close().
 */
#include "qml/overlay/QuickToastWindow.h"

#include "qml/overlay/OverlayQuickWindow.h"
#include "ui/overlay/OverlayCoordinates.h"

#include <QQuickItem>

QuickToastWindow::QuickToastWindow(QQmlEngine* engine, const QString& message, bool compositing)
    : m_window(std::make_unique<OverlayQuickWindow>(engine, QStringLiteral("ToastView.qml"),
                                                    QVariantMap{{QStringLiteral("message"), message}}, compositing))
{
    // Queued: the completion may destroy this window, which QML does not allow from within the
    // look's own call or signal handler.
    if (QQuickItem* root = m_window->rootObject())
        connect(root, SIGNAL(hidden()), this, SLOT(notifyHidden()), Qt::QueuedConnection);
}

QuickToastWindow::~QuickToastWindow() = default;

QSizeF QuickToastWindow::size() const
{
    const QQuickItem* root = m_window->rootObject();
    return root ? QSizeF(root->implicitWidth(), root->implicitHeight()) : QSizeF();
}

void QuickToastWindow::show(const QPointF& origin)
{
    // The size is the root's implicit one, read at this moment, so the window fits its message.
    m_window->setGeometry(OverlayCoordinates::toQt(QRectF(origin, size()), OverlayCoordinates::primaryBottom()));
    m_window->raiseToFront();
    if (QQuickItem* root = m_window->rootObject())
        QMetaObject::invokeMethod(root, "show");
}

void QuickToastWindow::hide(std::function<void()> completion)
{
    QQuickItem* root = m_window->rootObject();
    if (!root) {
        // Without a root no hidden signal would come; the completion is queued, so here too it
        // runs after hide() has returned.
        QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
        return;
    }
    // Stored before the call, so it is in place however soon the root reports itself hidden.
    m_hidden = std::move(completion);
    QMetaObject::invokeMethod(root, "hide");
}

void QuickToastWindow::notifyHidden()
{
    // Moved to a local first, so the function outlives this object if it destroys it, and a second
    // signal finds nothing to run.
    if (std::function<void()> hidden = std::exchange(m_hidden, nullptr))
        hidden();
}

void QuickToastWindow::close()
{
    m_window->close();
}
