/*
 * Turns requests to show a dictation, a recognition or a long recording into a size, frame, style
 * and content for one overlay panel. An ordinary request becomes an OverlayState and goes through
 * transition(), which resizes the panel first and then sets the content, as a resize may replace
 * the content view. Long recording takes its own path through switchLongRecordingMode(), and while
 * its flag is set transition() returns early. Delayed steps run through after(), so they read the
 * state at the time they fire. Raises of the panel all end in raisePanel(), which does nothing
 * while the screen is locked.
 */
#include "FloatingWindowController.h"

#include "app/OverlayPosition.h"
#include "base/NotificationCenter.h"
#include "platform/system/MemoryRelease.h"
#include "platform/system/ScreenLock.h"
#include "platform/x11/ScreenLockPolicy.h"
#include "platform/x11/Workspace.h"
#include "ui/overlay/CustomContentView.h"
#include "ui/overlay/LiveRecordingView.h"
#include "ui/overlay/LongRecordingView.h"
#include "ui/overlay/OverlayDuration.h"
#include "ui/overlay/OverlayPanel.h"
#include "ui/overlay/OverlayPlacement.h"
#include "ui/overlay/OverlayWindows.h"
#include "ui/overlay/QtOverlayScreens.h"
#include "ui/overlay/WindowStyle.h"
#include "util/AppIconProvider.h"
#include "util/DoubleText.h"
#include "util/Logger.h"

#include <QPointer>

#include <cmath>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Returned by reference so that installWindows() can fill the same pointer standard() reads; it
// stays null until then.
std::unique_ptr<OverlayWindows>& installedWindows()
{
    static std::unique_ptr<OverlayWindows> windows;
    return windows;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Carries the curve only. resize() and toggleSize() copy it and fill in the duration of the style
// they apply.
const OverlayAnimation resizeCurve{.curve = TimingCurve::EaseInEaseOut};

} // namespace

// Both large kinds share one size, so going from LargeRecording to LargeRecognizing gives
// transition() a target equal to the current size: the panel stays put and only the content
// changes. The width counts for the live strip alone.
WindowSize FloatingWindowController::OverlayState::windowSize() const
{
    switch (kind) {
    case Kind::LiveRecording:
        return WindowSize::liveRecording(width);
    case Kind::LargeRecording:
    case Kind::LargeRecognizing:
        return WindowSize::large();
    case Kind::SmallIdle:
        break;
    }
    return WindowSize::small();
}

// SmallIdle maps to Recording as well, so the content goes back to its recording side when the
// overlay returns to the pill. For that reason the view state can't tell whether a recording runs;
// transition() works that out from the kind.
ViewState FloatingWindowController::OverlayState::viewState() const
{
    switch (kind) {
    case Kind::LiveRecording:
        return ViewState::LiveRecording;
    case Kind::LargeRecognizing:
        return ViewState::Recognizing;
    case Kind::SmallIdle:
    case Kind::LargeRecording:
        break;
    }
    return ViewState::Recording;
}

QString FloatingWindowController::OverlayState::description() const
{
    switch (kind) {
    case Kind::LiveRecording:
        return WindowSize::liveRecordingDescription(width);
    case Kind::SmallIdle:
        return QStringLiteral("smallIdle");
    case Kind::LargeRecording:
        return QStringLiteral("largeRecording");
    case Kind::LargeRecognizing:
        return QStringLiteral("largeRecognizing");
    }
    // Reached only with a value outside the enum, as the switch returns for each of its kinds.
    return {};
}

FloatingWindowController::Dependencies FloatingWindowController::Dependencies::standard()
{
    // Static because the dependencies keep a bare pointer to it, which has to stay valid after
    // this function returns.
    static const QtOverlayScreens screens;
    return {
        .windows = installedWindows().get(),
        .screens = &screens,
        .workspace = &Workspace::shared(),
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .frontmostAppIcon = [] { return AppIconProvider::getFrontmostAppIcon(); },
        // A raise would put the overlay over the screen locker, also one that tells nobody.
        .isScreenLocked = [] { return ScreenLockPolicy::shared().isLocked(); },
        .observeLock =
            [](QObject* context, std::function<void(bool locked)> changed) {
                // With the context as receiver, Qt drops the connection when that object is
                // destroyed, so the callback can't reach a controller that is gone.
                QObject::connect(&ScreenLock::shared(), &ScreenLock::lockedChanged, context, std::move(changed));
            },
        .view = FloatingWindowView::Dependencies::standard(),
    };
}

FloatingWindowController& FloatingWindowController::shared()
{
    static auto* controller = new FloatingWindowController(Dependencies::standard()); // never released
    return *controller;
}

void FloatingWindowController::installWindows(std::unique_ptr<OverlayWindows> windows)
{
    // Assigning destroys the windows installed before. A shared controller that is already built
    // holds a bare pointer to them, so this has to come before the first shared().
    installedWindows() = std::move(windows);
}

// The argument is moved from in the first initializer, so the later ones read m_dependencies
// instead; that works because it is declared before the members built from it.
FloatingWindowController::FloatingWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_placement(m_dependencies.screens)
    , m_toasts(m_dependencies.windows, m_placement, m_dependencies.scheduleOnMain)
{
    setupWindow();
}

FloatingWindowController::~FloatingWindowController()
{
    // The other delayed blocks need no cancelling: they hold a QPointer and do nothing once the
    // controller is gone.
    cancelPendingCollapse();
}

// MARK: States

void FloatingWindowController::transition(const OverlayState& state, bool animated)
{
    VLOG_INFO(QStringLiteral("[UI-Diag] transition() 被调用, 目标 state: ") + state.description()
              + QStringLiteral(", 当前 currentSize: ") + m_currentSize.description()
              + QStringLiteral(", isLongRecordingMode: ") + boolText(m_isLongRecordingMode));
    // Also stops a collapse that fires during long recording. Only exitLongRecordingMode() clears
    // the flag, so even resetToInitialState() has no effect until then.
    if (m_isLongRecordingMode) {
        VLOG_INFO(QStringLiteral("长录制模式中忽略普通悬浮窗状态切换: ") + state.description());
        return;
    }
    // The newest request wins over a collapse still waiting. If a recording starts 100 ms after
    // finishRecognizing(), the old collapse would otherwise shrink it to the pill 200 ms later.
    cancelPendingCollapse();
    // The stored position comes before the place where the panel happens to be; the current anchor
    // serves only when nothing is stored.
    const AnchorPoint anchor = OverlayPosition::stored().value_or(currentAnchorPoint());
    const WindowSize target = state.windowSize();
    // An equal size skips the resize, and with it the rebuild of the content. The pill still has
    // its frame checked, since it may have been moved off its place.
    if (target != m_currentSize)
        resize(target, anchor, animated);
    else if (target == WindowSize::small())
        forceCorrectWindowSize(target, anchor);

    // Has to follow the resize, so that the state reaches the new content view, and to precede the
    // next two lines, which overwrite the flags it sets. For smallIdle it sets m_isRecording to
    // true, because the view state is Recording, and the kind then puts it back to false.
    setContentState(state.viewState());
    m_isRecording = state.kind == OverlayState::Kind::LargeRecording || state.kind == OverlayState::Kind::LiveRecording;
    m_isRecognizing = state.kind == OverlayState::Kind::LargeRecognizing;
    m_overlayState = state;
    raisePanel();
    // Back at the pill, the dictation is over: what it allocated goes back to the system.
    if (state.kind == OverlayState::Kind::SmallIdle)
        MemoryRelease::releaseSoon();
}

void FloatingWindowController::scheduleTransition(const OverlayState& state, std::chrono::milliseconds delay)
{
    // At most one transition waits at a time; scheduling another replaces it.
    cancelPendingCollapse();
    // The state is copied into the block, but the long-recording check, the anchor and the current
    // size are read when it fires.
    m_pendingCollapseTask = after(delay, [state](FloatingWindowController& controller) {
        controller.transition(state, true);
    });
}

void FloatingWindowController::finishRecognizing()
{
    VLOG_INFO(QStringLiteral("[UI-Diag] finishRecognizing() 被调用, 当前窗口大小: ") + m_currentSize.description());
    scheduleTransition(OverlayState::smallIdle(), 300ms);
}

void FloatingWindowController::startLiveRecording()
{
    VLOG_INFO(QStringLiteral("开始实时识别状态"));
    // Comes first because it puts the live strip in place; the icon, the waiting flag and the text
    // below go to whichever content exists by then. When the transition is ignored in
    // long-recording mode, shownLiveStrip() finds no strip and these steps fall away.
    transition(OverlayState::liveRecording(LiveRecordingWidth), true);
    refreshAppIcon();
    // The strip of a dictation still awaiting its result stays when the sizes match: it listens
    // again.
    if (LiveRecordingView* strip = shownLiveStrip())
        strip->setWaiting(false);
    // Clears the words of the previous dictation, which a strip kept at the same size would still
    // show.
    updateLiveText(QString());
}

void FloatingWindowController::startRecording()
{
    VLOG_INFO(QStringLiteral("开始录音状态"));
    transition(OverlayState::largeRecording(), true);
    // After the transition, since an icon set earlier would go to a content view that the resize
    // may remove.
    refreshAppIcon();
}

void FloatingWindowController::startRecognizing()
{
    VLOG_INFO(QStringLiteral("开始识别状态"));
    transition(OverlayState::largeRecognizing(), true);
}

void FloatingWindowController::resetToInitialState()
{
    VLOG_INFO(QStringLiteral("强制重置悬浮窗到初始状态"));
    transition(OverlayState::smallIdle(), true);
    VLOG_INFO(QStringLiteral("悬浮窗状态重置完成"));
}

void FloatingWindowController::updateLiveText(const QString& text)
{
    // Text that arrives after the overlay has left the strip, such as a late partial result, is
    // dropped here.
    if (LiveRecordingView* strip = shownLiveStrip())
        strip->setText(text);
}

void FloatingWindowController::showWaitingForResult()
{
    if (LiveRecordingView* strip = shownLiveStrip()) {
        VLOG_INFO(QStringLiteral("等待识别结果"));
        strip->setWaiting(true);
    }
}

// Asks both the controller's size and the view's own mode, and answers null unless they agree on
// the live strip. Callers must check the result each time, as the next style change can replace
// the strip.
LiveRecordingView* FloatingWindowController::shownLiveStrip() const
{
    if (!m_currentSize.isLiveRecording() || !m_view || !m_view->isLiveRecordingMode())
        return nullptr;
    return m_view->liveRecordingView();
}

void FloatingWindowController::updateAudioLevels(const QList<double>& levels)
{
    // Null for the live strip and the long-recording box, so levels are dropped there, and also
    // while the flip view shows its back.
    CustomContentView* flip = m_view ? m_view->customContentView() : nullptr;
    if (flip && flip->showingFront())
        flip->waveformViewModel()->update(levels);
}

void FloatingWindowController::refreshAppIcon()
{
    const QPixmap icon = m_dependencies.frontmostAppIcon();
    if (m_view)
        m_view->setAppIcon(icon);
}

void FloatingWindowController::resize(const WindowSize& size, AnchorPoint anchor, bool animated)
{
    // Kept for the last branch, which raises the panel only when it grows out of the pill.
    const WindowSize oldSize = m_currentSize;
    m_currentSize = size;
    const WindowStyle style = WindowStyle::forSize(size);
    const QRectF target = frame(size, anchor);
    OverlayAnimation animation = resizeCurve;
    // A duration of 0 makes the change immediate and shortens the wait for the check below to 0.1
    // s.
    animation.duration = animated ? style.animationDuration : 0;
    if (m_panel) {
        m_panel->setFrame(target, animation);
        // The two styles differ in what they do: applyStyleAnimated() leaves the radius alone, so
        // it is animated here, and it keeps the content when the mode is the same. applyStyle()
        // sets the radius itself and rebuilds the content.
        if (animated) {
            m_view->setCornerRadius(style.cornerRadius, animation);
            m_view->applyStyleAnimated(style);
        } else {
            m_view->applyStyle(style);
        }
    }
    if (size == WindowSize::small()) {
        // Checks the pill's frame 0.1 s after the animation should have ended, so a 0.3 s move is
        // checked at 0.4 s. Earlier, the frame would still be on its way and look wrong. If
        // another size has been chosen by then, forceCorrectWindowSize() returns at once.
        after(OverlayDuration::delay(animation.duration + 0.1), [anchor](FloatingWindowController& controller) {
            controller.forceCorrectWindowSize(WindowSize::small(), anchor);
        });
    } else if (oldSize == WindowSize::small()) {
        raisePanel();
    }
}

// Sets the flags from the view state even when there is no flip view to receive it. Anything but
// Recognizing counts as recording here, the idle pill included, which transition() corrects
// afterwards.
void FloatingWindowController::setContentState(ViewState state)
{
    if (CustomContentView* flip = m_view ? m_view->customContentView() : nullptr)
        flip->setState(state);
    m_isRecording = state != ViewState::Recognizing;
    m_isRecognizing = state == ViewState::Recognizing;
}

void FloatingWindowController::cancelPendingCollapse()
{
    if (m_pendingCollapseTask)
        m_pendingCollapseTask->cancel();
    m_pendingCollapseTask.reset();
}

// MARK: Long-recording mode

void FloatingWindowController::enterLongRecordingMode()
{
    switchLongRecordingMode(true, {});
    raisePanel();
    // Waits for the 0.3 s move into the box, then shows it as recording at time zero.
    after(300ms, [](FloatingWindowController& controller) {
        if (controller.m_view)
            controller.m_view->updateLongRecordingStatus(false, 0);
        controller.refreshAppIcon();
    });
}

void FloatingWindowController::exitLongRecordingMode()
{
    // The completion runs when the panel's move ends, by which time the controller may be gone, so
    // it holds a weak pointer. Hiding waits for that moment, or the shrinking to the pill would
    // not be seen.
    QPointer<FloatingWindowController> self(this);
    switchLongRecordingMode(false, [self] {
        if (!self || !self->m_panel)
            return;
        self->m_panel->orderOut();
        // Brings the panel back two seconds after it was hidden, not after the call.
        self->after(2000ms, [](FloatingWindowController& controller) { controller.ensureWindowVisible(); });
    });
}

void FloatingWindowController::switchLongRecordingMode(bool on, std::function<void()> completion)
{
    // Drops a collapse scheduled before or during the mode; left alone, it could fire after the
    // mode has ended and act on whatever is shown then.
    cancelPendingCollapse();
    m_isLongRecordingMode = on;
    m_longRecordingDuration = 0;
    // Taken from where the panel is now, not from the stored position, and before the size
    // changes.
    const AnchorPoint anchor = currentAnchorPoint();
    const WindowSize oldSize = m_currentSize;
    m_currentSize = on ? WindowSize::longRecording() : WindowSize::small();
    // Without a panel the mode, the size and the duration have still changed, but the completion
    // is never called.
    if (!m_panel)
        return;
    const WindowStyle style = WindowStyle::forSize(m_currentSize);
    // In 0.3 s into the box, with the radius on the same curve; out in 0.2 s, the radius linear.
    const OverlayAnimation move{.duration = on ? style.animationDuration : 0.2, .curve = TimingCurve::EaseInEaseOut};
    const OverlayAnimation radius{.duration = move.duration, .curve = on ? move.curve : TimingCurve::Linear};
    m_panel->setFrame(frame(m_currentSize, anchor), move, std::move(completion));
    m_view->applyStyle(style);
    // applyStyle() has already put the radius at its new value, so the start has to be given here
    // from the old size's style. setCornerRadius() would start from the new value and show no
    // movement.
    m_view->animateCornerRadius(WindowStyle::forSize(oldSize).cornerRadius, style.cornerRadius, radius);
}

void FloatingWindowController::updateLongRecordingDuration()
{
    if (!m_view || !m_view->isLongRecordingMode())
        return;
    // Shows the stored duration, so setLongRecordingDuration() has to be called first; entering or
    // leaving the mode resets it to 0.
    if (LongRecordingView* box = m_view->longRecordingView())
        box->update(LongRecordingView::LongRecordingStatus::Processing, m_longRecordingDuration);
}

void FloatingWindowController::updateLongRecordingStatus(bool isPaused, double seconds)
{
    if (m_view)
        m_view->updateLongRecordingStatus(isPaused, seconds);
}

void FloatingWindowController::updateLongRecordingLevels(const QVector<double>& levels)
{
    updateAudioLevels(levels);
}

// MARK: Toasts

void FloatingWindowController::showToast(const QString& message, double durationSeconds)
{
    // Always on a later turn of the main queue, from whichever thread the call comes.
    QPointer<FloatingWindowController> self(this);
    m_dependencies.scheduleOnMain(0ms, [self, message, durationSeconds] {
        if (self)
            self->m_toasts.show(message, durationSeconds);
    });
}

void FloatingWindowController::dismissToast(const QString& message)
{
    // After a toast asked for before it, from whichever thread the call comes.
    QPointer<FloatingWindowController> self(this);
    m_dependencies.scheduleOnMain(0ms, [self, message] {
        if (self)
            self->m_toasts.dismiss(message);
    });
}

void FloatingWindowController::dismissToast()
{
    // Acts at once, unlike the overload with a message. A toast still queued by showToast() is not
    // there yet and appears after this call.
    m_toasts.dismiss();
}

std::optional<QPointF> FloatingWindowController::toastFrame(AnchorPoint anchor, const QSizeF& toastSize) const
{
    return m_toasts.origin(anchor, toastSize);
}

// MARK: Placement

QRectF FloatingWindowController::visibleFrame(std::optional<QRectF> around) const
{
    return m_placement.visibleFrame(around);
}

QRectF FloatingWindowController::frame(const WindowSize& size, std::optional<AnchorPoint> anchor) const
{
    return m_placement.frame(size, anchor);
}

FloatingWindowController::AnchorPoint FloatingWindowController::currentAnchorPoint() const
{
    return m_placement.currentAnchorPoint();
}

void FloatingWindowController::forceCorrectWindowSize(const WindowSize& size, std::optional<AnchorPoint> anchor)
{
    // Delayed checks may arrive after the overlay has moved on. One meant for the pill must not
    // shrink a box that has opened since.
    if (size != m_currentSize)
        return;
    const QRectF expected = frame(size, anchor);
    const QRectF current = m_panel ? m_panel->frame() : QRectF();
    // Half a point of slack keeps rounding from causing needless moves: 100 against 100.4 passes,
    // 100 against 100.6 is corrected. One side out of range is enough for a correction.
    const auto off = [](double a, double b) { return std::fabs(a - b) > 0.5; };
    if (!off(current.x(), expected.x()) && !off(current.y(), expected.y())
        && !off(current.width(), expected.width()) && !off(current.height(), expected.height()))
        return;
    VLOG_INFO(QStringLiteral("检测到窗口 frame 异常，强制修正: 目标=%1 当前origin=(%2,%3) size=(%4×%5) -> 正确origin=(%6,%7) size=(%8×%9)")
                  .arg(size.description(), doubleText(current.x()), doubleText(current.y()), doubleText(current.width()),
                       doubleText(current.height()), doubleText(expected.x()), doubleText(expected.y()),
                       doubleText(expected.width()), doubleText(expected.height())));
    if (m_panel)
        m_panel->setFrame(expected);
}

void FloatingWindowController::placeAt(AnchorPoint anchor)
{
    if (m_panel)
        m_panel->setFrame(frame(m_currentSize, anchor));
}

void FloatingWindowController::setPosition(AnchorPoint anchor)
{
    // transition() prefers the stored anchor, so without this the next change of state would take
    // the panel back to its old place. It is stored even when there is no panel to move.
    OverlayPosition::store(anchor);
    placeAt(anchor);
}

void FloatingWindowController::toggleSize(std::optional<AnchorPoint> anchor)
{
    const AnchorPoint chosen = anchor ? *anchor : currentAnchorPoint();
    // Any size other than the pill goes to the pill, the live strip and the long-recording box
    // included; only the pill goes to the large box.
    m_currentSize = m_currentSize != WindowSize::small() ? WindowSize::small() : WindowSize::large();
    const WindowStyle style = WindowStyle::forSize(m_currentSize);
    OverlayAnimation animation = resizeCurve;
    animation.duration = style.animationDuration;
    if (m_panel) {
        // Starts from the panel's present frame instead of asking for the anchor's own frame, so a
        // panel that sits off its anchor changes size in place.
        m_panel->setFrame(OverlayPlacement::keepingAnchoredEdge(chosen, m_panel->frame(), style.size), animation);
        m_view->setCornerRadius(style.cornerRadius, animation);
        m_view->applyStyleAnimated(style);
    }
    after(OverlayDuration::delay(animation.duration + 0.1), [](FloatingWindowController& controller) {
        // Read when the block fires, so a second toggle in the meantime leaves the large box
        // alone.
        if (controller.m_currentSize == WindowSize::small())
            controller.forceCorrectWindowSize(WindowSize::small(), std::nullopt);
    });
}

// MARK: The panel

void FloatingWindowController::setupWindow()
{
    // With no windows the overlay has neither view nor panel and registers no observers; the state
    // still changes, and the methods that reach the panel check for it.
    if (!m_dependencies.windows)
        return;
    // The view comes before the panel, which is built around it.
    m_view = std::make_unique<FloatingWindowView>(WindowStyle::small(), m_dependencies.view);
    m_panel = m_dependencies.windows->makePanel(m_placement.initialFrame(), *m_view);
    // Placement must know the panel before any callback asks for a frame. The observers follow
    // because the handlers for screen and lock changes use m_panel without checking it.
    m_placement.setPanel(m_panel.get());
    addObservers();
    m_dependencies.screens->observeChanges(this, [this] { handleScreenChange(); });
    keepInFront();
    // Checks the first frame once the window has had time to appear. A transition to another size
    // within those 100 ms makes it a no-op.
    after(100ms, [](FloatingWindowController& controller) {
        controller.forceCorrectWindowSize(WindowSize::small(), std::nullopt);
    });
}

void FloatingWindowController::addObservers()
{
    if (!m_dependencies.workspace)
        return;
    NotificationCenter& center = m_dependencies.workspace->notificationCenter();
    m_spaceChangeObserver = center.observe(Workspace::activeSpaceDidChangeNotification, this,
                                           [this](const QVariantMap&) { handleSpaceChange(); });
    m_appActivationObserver = center.observe(Workspace::didActivateApplicationNotification, this,
                                             [this](const QVariantMap& userInfo) { handleAppActivation(userInfo); });
}

void FloatingWindowController::keepInFront()
{
    m_panel->setCoveredHandler([this] { handleCovered(); });
    if (m_dependencies.observeLock)
        m_dependencies.observeLock(this, [this](bool locked) { handleLockChange(locked); });
}

// Limits how often the panel fights back. A cover at 0 s raises it and starts the pause; covers at
// 0.5 s and 1.2 s only set the flag; at 2 s the flag leads to one more raise and a new pause. A
// pause without covers ends the cycle, and the next cover is answered at once again.
void FloatingWindowController::handleCovered()
{
    // Raised at once; while windows keep coming in front (as one that keeps itself in front
    // does), again at most every two seconds.
    if (m_coverPause) {
        m_coveredDuringPause = true;
        return;
    }
    ensureWindowVisible();
    m_coverPause = after(2000ms, [](FloatingWindowController& controller) {
        // Reset before the call below, which would otherwise see a pause still running and only
        // note the cover.
        controller.m_coverPause.reset();
        if (std::exchange(controller.m_coveredDuringPause, false))
            controller.handleCovered();
    });
}

void FloatingWindowController::handleLockChange(bool locked)
{
    // Raises already scheduled can't bring the panel back while isScreenLocked() answers true. On
    // unlock, ensureWindowVisible() tries twice, so the second raise can still succeed if the
    // first came too early.
    if (locked)
        m_panel->orderOut();
    else
        ensureWindowVisible();
}

void FloatingWindowController::handleSpaceChange()
{
    // setPosition() stores what it is given, so with nothing stored yet a change of space makes
    // BottomCenter the stored anchor.
    setPosition(OverlayPosition::stored().value_or(AnchorPoint::BottomCenter));
    ensureWindowVisible();
}

// Passes no anchor and leaves that choice to the placement. Relies on the panel, which exists
// before the observer is registered.
void FloatingWindowController::handleScreenChange()
{
    // A panel that took room after the overlay was placed (one started later at login) would
    // otherwise sit under it until the next transition.
    m_panel->setFrame(frame(m_currentSize));
}

void FloatingWindowController::handleAppActivation(const QVariantMap& userInfo)
{
    if (!userInfo.contains(Workspace::applicationKey))
        return;
    const auto activated = userInfo.value(Workspace::applicationKey).value<RunningApplication>();
    const std::optional<RunningApplication> own = m_dependencies.workspace->currentApplication();
    // Activating this application itself needs no raise. When its own identity is unknown, the
    // comparison is with an empty identifier, so other named applications still lead to a raise.
    if (activated.bundleIdentifier == (own ? own->bundleIdentifier : QString()))
        return;
    ensureWindowVisible();
    // Together with the call above, this raises the panel at 0, 0.1, 0.5 and 0.6 s, which also
    // covers windows the activated application shows a little late.
    after(500ms, [](FloatingWindowController& controller) { controller.ensureWindowVisible(); });
}

// The lock is asked at the moment of each raise, so a delayed raise scheduled before the screen
// was locked does nothing afterwards.
void FloatingWindowController::raisePanel()
{
    // A locker's window must stay above everything.
    if (m_panel && !m_dependencies.isScreenLocked())
        m_panel->raise();
}

void FloatingWindowController::showWindow()
{
    raisePanel();
}

void FloatingWindowController::ensureWindowVisible()
{
    if (!m_panel)
        return;
    raisePanel();
    // Calls raisePanel() and not this method again, which would schedule itself every 0.1 s
    // without end.
    after(100ms, [](FloatingWindowController& controller) { controller.raisePanel(); });
}

void FloatingWindowController::highlightWindow()
{
    if (!m_panel)
        return;
    const QRectF original = m_panel->frame();
    const double alpha = m_panel->alphaValue();
    // A 100×40 panel at (10, 10) becomes 120×48. Moving its centre back to (60, 30) puts the
    // origin at (0, 6), so it grows evenly on all sides.
    QRectF grown(QPointF(0, 0), original.size() * 1.2);
    grown.moveCenter(original.center());
    const OverlayAnimation growing{.duration = 0.4, .curve = TimingCurve::EaseOut};
    QPointer<FloatingWindowController> self(this);
    // The way back starts only when the growing has ended, and returns to the frame and opacity
    // read above. m_currentSize stays the same throughout.
    m_panel->setFrame(grown, growing, [self, original, alpha] {
        if (!self || !self->m_panel)
            return;
        const OverlayAnimation returning{.duration = 0.4, .curve = TimingCurve::EaseIn};
        self->m_panel->setFrame(original, returning);
        self->m_panel->setAlphaValue(alpha, returning);
    });
    m_panel->setAlphaValue(1, growing);
}

std::optional<QRectF> FloatingWindowController::windowFrame() const
{
    if (!m_panel)
        return std::nullopt;
    return m_panel->frame();
}

// Blocks receive the controller as an argument, so they need not capture this and can't outlive it
// by mistake. The returned item is worth keeping only where the work may have to be cancelled or,
// as with m_coverPause, shows that it is still waiting.
WorkItemPtr FloatingWindowController::after(std::chrono::milliseconds delay,
                                            std::function<void(FloatingWindowController&)> block)
{
    QPointer<FloatingWindowController> self(this);
    return m_dependencies.scheduleOnMain(delay, [self, block = std::move(block)] {
        if (self)
            block(*self);
    });
}
