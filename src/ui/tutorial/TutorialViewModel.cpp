/*
 * Drives the tutorial page through flags and values that timers and user actions change, announced
 * by the signals the QML properties listen to. start() measures the overlay and queues the phases,
 * handleNext() walks the steps and then opens the celebration, and the skip, never-again and
 * finish handlers meet in dismiss(). Timed work passes through after(), which keeps its work items
 * in m_pending for cancelling. m_isDismissed is the shared stop flag: once set it is not reset,
 * and timed blocks check it before they change anything.
 */
#include "TutorialViewModel.h"

#include "shortcut/GeneralHotkey.h"
#include "ui/onboarding/CompleteViewText.h"
#include "ui/overlay/FloatingWindowController.h"
#include "ui/tutorial/TutorialGeometry.h"
#include "util/Console.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/LogText.h"
#include "util/SettingsManager.h"

#include <QPointer>
#include <QRandomGenerator>

using namespace std::chrono_literals;

namespace {

// Without a screen the celebration rises over this much.
const QSizeF kFallbackScreen(1000, 800);

// Read once by the constructor, so a hot key changed while the page is open does not alter the
// label.
QString hotkeyInEffectLabel()
{
    return HotkeyDisplayHelper::displayName(GeneralHotkey::current());
}

} // namespace

// The lambdas look up the shared controller when they are called, so building the dependencies
// does not touch it. The null generator makes handleNext() fall back to the global one.
TutorialViewModel::Dependencies TutorialViewModel::Dependencies::standard()
{
    return {
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .overlayFrame = [] { return FloatingWindowController::shared().windowFrame(); },
        .highlightOverlay = [] { FloatingWindowController::shared().highlightWindow(); },
        .print = &Console::printLine,
        .random = nullptr,
    };
}

TutorialViewModel::TutorialViewModel(bool showNeverAgainButton, std::optional<QRectF> screenFrame,
                                     Dependencies dependencies, QObject* parent)
    : QObject(parent), m_showNeverAgainButton(showNeverAgainButton), m_screenFrame(std::move(screenFrame)),
      m_dependencies(std::move(dependencies)), m_hotkeyLabel(hotkeyInEffectLabel()),
      m_overlayPositionLabel(CompleteViewText::floatingWindowPositionText(SettingsManager::defaults()))
{
    // Goes through the member, since the parameter of nearly the same name has been moved from by
    // now.
    m_dependencies.print(QStringLiteral("🟣 [View] TutorialMVPView init called"));
}

TutorialViewModel::~TutorialViewModel()
{
    for (const WorkItemPtr& item : m_pending)
        item->cancel();
}

QRectF TutorialViewModel::spotlightHole() const
{
    return TutorialGeometry::spotlightHole(m_floatingWindowFrame);
}

// Builds a new list of variant maps on each read; particleList() gives C++ callers the particles
// without that conversion.
QVariantList TutorialViewModel::particles() const
{
    QVariantList list;
    for (const CelebrationParticle& particle : m_particles)
        list.append(particle.toVariantMap());
    return list;
}

QPointF TutorialViewModel::target(double viewWidth, double viewHeight) const
{
    return TutorialGeometry::target(m_floatingWindowFrame, QSizeF(viewWidth, viewHeight));
}

QPointF TutorialViewModel::scanningCentre(double progress, double viewWidth, double viewHeight) const
{
    return TutorialGeometry::scanningCentre(progress, m_floatingWindowFrame, QSizeF(viewWidth, viewHeight));
}

void TutorialViewModel::start()
{
    if (m_started)
        return;
    m_started = true;
    m_dependencies.print(QStringLiteral("🟣 [View] onAppear called"));
    // Comes before the sequence, so the spotlight's frame is known when the first phaseChanged
    // makes the spotlight visible.
    updateFloatingWindowFrame();
    startOpeningSequence();
}

void TutorialViewModel::updateFloatingWindowFrame()
{
    const std::optional<QRectF> overlay = m_dependencies.overlayFrame();
    // Without a panel or a screen the frame stays empty and hasSpotlightFrame() false, yet the
    // opening sequence still runs.
    if (!overlay || !m_screenFrame)
        return;
    m_floatingWindowFrame = TutorialGeometry::viewFrame(*overlay, *m_screenFrame);
    m_hasFloatingWindowFrame = true;
    Q_EMIT floatingWindowFrameChanged();
}

// The delays count from this call, not from the phase before: the lock-on at 2000 ms falls 1200 ms
// after the scanning starts at 800 ms, just as the circle ends its 1.2 s travel. The dimming is
// set directly, so the traced phase numbers begin at 2.
void TutorialViewModel::startOpeningSequence()
{
    m_dependencies.print(QStringLiteral("🟡 [Animation] startOpeningSequence called"));
    m_showSpotlight = true;
    m_overlayOpacity = 0.7;
    Q_EMIT phaseChanged();
    schedulePhase(800ms, 2, QStringLiteral("Scanning"), [](TutorialViewModel& model) { model.m_scanningProgress = 1; });
    schedulePhase(2000ms, 3, QStringLiteral("Lock-on"), [](TutorialViewModel& model) { model.m_spotlightRevealed = true; });
    schedulePhase(2300ms, 4, QStringLiteral("Highlight"),
                  [](TutorialViewModel& model) { model.m_dependencies.highlightOverlay(); });
    schedulePhase(2800ms, 5, QStringLiteral("Card appears"), [](TutorialViewModel& model) { model.m_showCard = true; });
}

void TutorialViewModel::schedulePhase(std::chrono::milliseconds at, int number, const QString& name,
                                      std::function<void(TutorialViewModel&)> effect)
{
    after(at, [number, name, effect = std::move(effect)](TutorialViewModel& model) {
        model.m_dependencies.print(
            QStringLiteral("🟡 [Animation] Phase %1: %2, isDismissed: %3")
                .arg(QString::number(number), name, LogText::boolean(model.m_isDismissed)));
        // Checked when the phase fires, because dismissal can come after scheduling. With Escape
        // at 1 s, phases 3 to 5 still fire and trace but change nothing, unless teardown() cancels
        // them first.
        if (model.m_isDismissed) {
            model.m_dependencies.print(QStringLiteral("🟡 [Animation] Phase %1 skipped - dismissed").arg(number));
            return;
        }
        effect(model);
        Q_EMIT model.phaseChanged();
    });
}

void TutorialViewModel::after(std::chrono::milliseconds delay, std::function<void(TutorialViewModel&)> block)
{
    // The QPointer turns a block that fires after the model's destruction into a no-op. Items that
    // have run stay in m_pending, so cancel() may also reach finished ones; the list holds at most
    // five, the four phases and the celebration's button.
    m_pending.push_back(m_dependencies.scheduleOnMain(delay, [self = QPointer(this), block = std::move(block)] {
        if (self)
            block(*self);
    }));
}

// The result says the key belongs to the tutorial, not that something changed: Space during the
// celebration returns true and does nothing.
bool TutorialViewModel::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        handleSkip();
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handleNext();
        return true;
    default:
        return false;
    }
}

void TutorialViewModel::handleNext()
{
    if (m_isDismissed)
        return;
    switch (m_currentStep) {
    case TutorialStep::Discover:
        return setStep(TutorialStep::Learn);
    case TutorialStep::Learn:
        return setStep(TutorialStep::Practice);
    case TutorialStep::Practice:
        break;
    }
    // Further presses on the last step would otherwise draw new particles and queue another timer
    // for the button.
    if (m_showCelebration)
        return;
    QRandomGenerator* random = m_dependencies.random ? m_dependencies.random : QRandomGenerator::global();
    m_particles = CelebrationParticle::make(m_screenFrame ? m_screenFrame->size() : kFallbackScreen, *random);
    // Announced before the celebration is shown, so QML already has the particles when it appears.
    Q_EMIT particlesChanged();
    m_showCelebration = true;
    m_showCard = false;
    Q_EMIT phaseChanged();
    after(1s, [](TutorialViewModel& model) {
        // Escape still works in the celebration's first second; the button then stays hidden.
        if (model.m_isDismissed)
            return;
        model.m_celebrationButtonShown = true;
        Q_EMIT model.phaseChanged();
    });
}

void TutorialViewModel::handleSkip()
{
    m_dependencies.print(QStringLiteral("🔴 [Tutorial] handleSkip() called"));
    dismiss(false);
    // Reads a member after dismissRequested went out, so a directly connected slot must not delete
    // the model; deleteLater() is fine.
    m_dependencies.print(QStringLiteral("🔴 [Tutorial] onDismiss returned"));
}

void TutorialViewModel::handleNeverShowAgain()
{
    m_dependencies.print(QStringLiteral("🔴 [Tutorial] handleNeverShowAgain() called"));
    // The choice travels only with the signal; the model does not store it, so the receiver has
    // to.
    dismiss(true);
    m_dependencies.print(QStringLiteral("🔴 [Tutorial] handleNeverShowAgain completed"));
}

void TutorialViewModel::completeCelebration()
{
    m_dependencies.print(QStringLiteral("🟢 [Celebration] onComplete callback called"));
    dismiss(false);
    m_dependencies.print(QStringLiteral("🟢 [Celebration] onDismiss called"));
}

// Sets the flag without any signal, so the page's going away is not reported as a dismissal, and a
// later skip or finish only traces. The exchange empties m_pending, which leaves the destructor
// nothing to cancel.
void TutorialViewModel::teardown()
{
    m_dependencies.print(QStringLiteral("🟣 [View] onDisappear called"));
    m_isDismissed = true;
    for (const WorkItemPtr& item : std::exchange(m_pending, {}))
        item->cancel();
}

void TutorialViewModel::dismiss(bool neverShowAgain)
{
    if (m_isDismissed)
        return;
    // Set before the signals, so a slot that calls back into a handler returns early and
    // dismissRequested goes out at most once.
    m_isDismissed = true;
    Q_EMIT phaseChanged();
    Q_EMIT dismissRequested(neverShowAgain);
}

void TutorialViewModel::setStep(TutorialStep step)
{
    m_currentStep = step;
    Q_EMIT currentStepChanged();
}
