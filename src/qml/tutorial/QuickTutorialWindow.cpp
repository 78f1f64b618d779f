/*
 * Shows the tutorial's QML in a view that it owns, in one of two set-ups fixed at construction.
 * With compositing the view covers the screen and sizes its content; without it the content sizes
 * the view, which is then moved into place whenever its size changes.
 */
#include "qml/tutorial/QuickTutorialWindow.h"

#include "qml/UiModule.h"
#include "qml/kit/WindowTextures.h"
#include "ui/tutorial/TutorialViewModel.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QSurfaceFormat>

QColor QuickTutorialWindow::opaqueBackground()
{
    return QColor(0x1c, 0x1c, 0x1e);
}

QuickTutorialWindow::QuickTutorialWindow(const QRect& screen, TutorialViewModel& view, bool compositing)
    : m_screen(screen), m_compositing(compositing), m_view(std::make_unique<QQuickView>())
{
    UiModule::prepare(*m_view->engine());
    WindowTextures::releaseWhenDestroyed(*m_view);
    m_view->setFlags(Flags);
    m_view->setTitle(QStringLiteral("Tutorial"));
    if (compositing) {
        // The alpha channel has to be requested before the native window exists.
        QSurfaceFormat surface = m_view->format();
        surface.setAlphaBufferSize(8);
        m_view->setFormat(surface);
        m_view->setColor(Qt::transparent);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setGeometry(screen);
    } else {
        m_view->setColor(opaqueBackground());
        m_view->setResizeMode(QQuickView::SizeViewToRootObject);
        // The lambdas use `this`, but the view is both sender and context, so the connections end
        // with it.
        QObject::connect(m_view.get(), &QWindow::widthChanged, m_view.get(), [this] { placeCard(); });
        QObject::connect(m_view.get(), &QWindow::heightChanged, m_view.get(), [this] { placeCard(); });
    }
    // Set before setSource, which creates the root object with these values.
    m_view->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&view)},
                                  {QStringLiteral("compositing"), compositing}});
    m_view->setSource(UiModule::componentUrl(QStringLiteral("TutorialMVPView.qml")));
    // Places the card even if loading changed no size and so sent no signal.
    if (!compositing)
        placeCard();
}

QuickTutorialWindow::~QuickTutorialWindow() = default;

void QuickTutorialWindow::showInFront()
{
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
}

void QuickTutorialWindow::orderOut()
{
    m_view->hide();
}

void QuickTutorialWindow::placeCard()
{
    const QSize size = m_view->size();
    // On a 1920 × 1080 screen at the origin, a 600 × 200 card goes to x = 660, y = 780.
    m_view->setPosition(m_screen.x() + (m_screen.width() - size.width()) / 2,
                        m_screen.y() + m_screen.height() - CardBottomMargin - size.height());
}
