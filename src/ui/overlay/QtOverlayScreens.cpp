/*
 * Answers screen queries from QGuiApplication in the overlay's coordinates and reports changes to
 * the set of screens or their geometry. Each query reads Qt's present state, so handlers should
 * ask again rather than keep an earlier result.
 */
#include "QtOverlayScreens.h"

#include "ui/overlay/OverlayCoordinates.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

std::optional<OverlayScreen> QtOverlayScreens::overlayScreen(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    // One bottom serves both rectangles, so frame and visibleFrame stay comparable with each
    // other.
    const int bottom = OverlayCoordinates::primaryBottom();
    return OverlayScreen{
        .frame = OverlayCoordinates::fromQt(screen->geometry(), bottom),
        .visibleFrame = OverlayCoordinates::fromQt(screen->availableGeometry(), bottom),
    };
}

QList<OverlayScreen> QtOverlayScreens::screens() const
{
    QList<OverlayScreen> result;
    const QList<QScreen*> all = QGuiApplication::screens();
    // The dereference holds because Qt lists no null screens, and null is the one input that
    // yields none.
    for (const QScreen* screen : all)
        result.append(*overlayScreen(screen));
    return result;
}

std::optional<OverlayScreen> QtOverlayScreens::mainScreen() const
{
    return overlayScreen(QGuiApplication::primaryScreen());
}

std::optional<OverlayScreen> QtOverlayScreens::screenUnderMouse() const
{
    return overlayScreen(QGuiApplication::screenAt(QCursor::pos()));
}

void QtOverlayScreens::observeChanges(QObject* context, std::function<void()> changed) const
{
    // Queued: Qt has updated every screen by the time the handler reads them.
    const auto watch = [context, changed](const QScreen* screen) {
        // With context as the receiver, the connection ends when context is destroyed. One
        // rearrangement can emit several signals, so changed must tolerate repeated calls.
        QObject::connect(screen, &QScreen::geometryChanged, context, changed, Qt::QueuedConnection);
        QObject::connect(screen, &QScreen::availableGeometryChanged, context, changed, Qt::QueuedConnection);
    };
    for (const QScreen* screen : QGuiApplication::screens())
        watch(screen);
    auto* application = qGuiApp;
    if (!application)
        return;
    QObject::connect(application, &QGuiApplication::screenAdded, context, [context, watch, changed](const QScreen* screen) {
        // The loop above reached only the screens present then, so a new one needs its own
        // geometry connections.
        watch(screen);
        QMetaObject::invokeMethod(context, changed, Qt::QueuedConnection);
    });
    QObject::connect(application, &QGuiApplication::screenRemoved, context, changed, Qt::QueuedConnection);
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, context, changed, Qt::QueuedConnection);
}
