/*
 * Drives the overlay window's geometry and opacity, each with an animation of its own. Immediate
 * and animated frames alike go through applyFrame(), which converts overlay coordinates to Qt's
 * and records the result in m_frame. The completion of an animated move waits in m_frameCompletion
 * until the animation finishes or another setFrame() replaces it.
 */
#include "qml/overlay/QuickOverlayPanel.h"

#include "platform/x11/X11StackingWatch.h"
#include "qml/overlay/OverlayQuickWindow.h"
#include "ui/overlay/FloatingWindowView.h"
#include "ui/overlay/OverlayCoordinates.h"
#include "ui/overlay/QtOverlayScreens.h"

#include <QGuiApplication>

namespace {

// Stops the animation first, so its ends, duration and curve change while nothing runs; the caller
// starts it again.
void configure(QVariantAnimation& animation, const QVariant& from, const QVariant& to, const OverlayAnimation& timing)
{
    animation.stop();
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(timing.milliseconds());
    animation.setEasingCurve(easingCurve(timing.curve));
}

} // namespace

QuickOverlayPanel::QuickOverlayPanel(QQmlEngine* engine, const QRectF& frame, FloatingWindowView& view, bool compositing)
{
    m_window = std::make_unique<OverlayQuickWindow>(
        engine, QStringLiteral("FloatingWindowView.qml"), QVariantMap{{QStringLiteral("view"), QVariant::fromValue<QObject*>(&view)}},
        compositing);
    applyFrame(frame);
    connect(&m_frameAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyFrame(value.toRectF()); });
    connect(&m_frameAnimation, &QVariantAnimation::finished, this, &QuickOverlayPanel::finishFrameAnimation);
    connect(&m_alphaAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_window->setOpacity(value.toDouble()); });
}

QuickOverlayPanel::~QuickOverlayPanel()
{
    // Unlike a replacing setFrame(), destruction drops a waiting completion without running it.
    m_frameCompletion = nullptr;
    m_frameAnimation.stop();
    m_alphaAnimation.stop();
}

std::optional<OverlayScreen> QuickOverlayPanel::screen() const
{
    return QtOverlayScreens::overlayScreen(m_window->screen());
}

void QuickOverlayPanel::setFrame(const QRectF& frame, const OverlayAnimation& animation, std::function<void()> completion)
{
    // A move that replaces a running one ends it: its completion runs now.
    m_frameAnimation.stop();
    // Called by hand, because finished() is emitted when an animation reaches its end, not on
    // stop().
    finishFrameAnimation();
    if (!animation.isAnimated()) {
        applyFrame(frame);
        if (completion)
            completion();
        return;
    }
    m_frameCompletion = std::move(completion);
    // Starts from the frame last applied, so a move that replaces one halfway goes on from there
    // without a jump.
    configure(m_frameAnimation, m_frame, frame, animation);
    m_frameAnimation.start();
}

double QuickOverlayPanel::alphaValue() const
{
    return m_window->opacity();
}

void QuickOverlayPanel::setAlphaValue(double alpha, const OverlayAnimation& animation)
{
    if (!animation.isAnimated()) {
        // A fade still running would overwrite the value set here on its next step.
        m_alphaAnimation.stop();
        m_window->setOpacity(alpha);
        return;
    }
    configure(m_alphaAnimation, m_window->opacity(), alpha, animation);
    m_alphaAnimation.start();
}

void QuickOverlayPanel::raise()
{
    m_window->raiseToFront();
}

void QuickOverlayPanel::orderOut()
{
    m_window->hide();
}

void QuickOverlayPanel::setCoveredHandler(std::function<void()> covered)
{
    // The old watch goes before a new one is made, so two never follow the window at once.
    m_stackingWatch.reset();
    // winId() creates the native window if there is none yet, so the watch has an id even before
    // the first show.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_stackingWatch = std::make_unique<X11StackingWatch>(uint32_t(m_window->winId()), std::move(covered));
}

void QuickOverlayPanel::applyFrame(const QRectF& frame)
{
    const int bottom = OverlayCoordinates::primaryBottom();
    const QRect geometry = OverlayCoordinates::toQt(frame, bottom);
    // Read back from the whole-pixel geometry with the same bottom, so m_frame matches what the
    // window is given and not the fractional frame asked for.
    m_frame = OverlayCoordinates::fromQt(geometry, bottom);
    m_window->setGeometry(geometry);
    m_window->update();
}

void QuickOverlayPanel::finishFrameAnimation()
{
    // The member is emptied before the call, so a completion that calls setFrame() can store a new
    // one and does not run twice itself.
    if (std::function<void()> completion = std::exchange(m_frameCompletion, nullptr))
        completion();
}
