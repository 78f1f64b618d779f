#pragma once

#include "base/Dispatch.h"
#include "ui/tutorial/CelebrationParticle.h"
#include "ui/tutorial/TutorialStep.h"

#include <QObject>
#include <QRectF>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

class QRandomGenerator;

// The model of the first-run tutorial's page: the card's step, the opening sequence and the
// celebration. QML only animates to the values set here.
//
// start() (the page came on screen) finds the overlay and runs the phases, counted from that
// call: at once the dimming (overlayOpacity 0.7, shown over 0.5 s), at 0.8 s the scanning circle
// (scanningProgress 1, over 1.2 s), at 2.0 s the lock-on (spotlightRevealed), at 2.3 s the
// overlay's highlight, at 2.8 s the card. Escape skips, Space and Return go to the next step, at
// any time. The last step's next opens the celebration, whose finish button shows a second later.
// Every dismissal is reported through dismissRequested(neverShowAgain) and marks the model
// dismissed: phases still due only trace. teardown() and the destructor cancel what is due.
//
// Traces go to `print` (standard output only). Main thread only.
class TutorialViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentStep READ currentStepValue NOTIFY currentStepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY currentStepChanged)
    Q_PROPERTY(QString stepDescription READ stepDescription NOTIFY currentStepChanged)
    Q_PROPERTY(QString nextButtonTitle READ nextButtonTitle NOTIFY currentStepChanged)
    Q_PROPERTY(bool showNeverAgainButton READ showNeverAgainButton CONSTANT)
    Q_PROPERTY(QString hotkeyLabel READ hotkeyLabel CONSTANT)
    // Where the overlay sits ("底部中间", …), for a card that cannot point at it.
    Q_PROPERTY(QString overlayPositionLabel READ overlayPositionLabel CONSTANT)
    Q_PROPERTY(QRectF floatingWindowFrame READ floatingWindowFrame NOTIFY floatingWindowFrameChanged)
    Q_PROPERTY(QRectF spotlightHole READ spotlightHole NOTIFY floatingWindowFrameChanged)
    Q_PROPERTY(bool hasSpotlightFrame READ hasSpotlightFrame NOTIFY floatingWindowFrameChanged)
    Q_PROPERTY(bool showSpotlight READ showSpotlight NOTIFY phaseChanged)
    Q_PROPERTY(double overlayOpacity READ overlayOpacity NOTIFY phaseChanged)
    Q_PROPERTY(double scanningProgress READ scanningProgress NOTIFY phaseChanged)
    Q_PROPERTY(bool spotlightRevealed READ spotlightRevealed NOTIFY phaseChanged)
    Q_PROPERTY(bool showCard READ showCard NOTIFY phaseChanged)
    Q_PROPERTY(bool showCelebration READ showCelebration NOTIFY phaseChanged)
    Q_PROPERTY(bool celebrationButtonShown READ celebrationButtonShown NOTIFY phaseChanged)
    Q_PROPERTY(QVariantList particles READ particles NOTIFY particlesChanged)

public:
    struct Dependencies {
        MainScheduler scheduleOnMain;
        // The overlay's panel frame (the overlay's coordinates); none without a panel.
        std::function<std::optional<QRectF>()> overlayFrame;
        std::function<void()> highlightOverlay;
        std::function<void(const QString& line)> print;
        QRandomGenerator* random = nullptr; // not owned; none: the system's

        // The main queue, the shared overlay, standard output and the system's generator.
        static Dependencies standard();
    };

    // The view covers `screenFrame` (the main screen, in the overlay's coordinates); without a
    // screen, the celebration assumes 1000 × 800.
    TutorialViewModel(bool showNeverAgainButton, std::optional<QRectF> screenFrame, Dependencies dependencies,
                      QObject* parent = nullptr);
    ~TutorialViewModel() override;

    TutorialStep currentStep() const { return m_currentStep; }
    int currentStepValue() const { return int(m_currentStep); }
    int stepCount() const { return TutorialSteps::count; }
    QString stepTitle() const { return TutorialSteps::title(m_currentStep); }
    QString stepDescription() const { return TutorialSteps::description(m_currentStep); }
    QString nextButtonTitle() const { return TutorialSteps::nextButtonTitle(m_currentStep); }
    bool showNeverAgainButton() const { return m_showNeverAgainButton; }
    // The learn step's hot key: the key in effect (GeneralHotkey) as HotkeyDisplayHelper names it.
    QString hotkeyLabel() const { return m_hotkeyLabel; }
    QString overlayPositionLabel() const { return m_overlayPositionLabel; }
    QRectF floatingWindowFrame() const { return m_floatingWindowFrame; }
    QRectF spotlightHole() const;
    // The overlay was found on start(); a frame of no size counts.
    bool hasSpotlightFrame() const { return m_hasFloatingWindowFrame; }
    bool showSpotlight() const { return m_showSpotlight; }
    double overlayOpacity() const { return m_overlayOpacity; }
    double scanningProgress() const { return m_scanningProgress; }
    bool spotlightRevealed() const { return m_spotlightRevealed; }
    bool showCard() const { return m_showCard; }
    bool showCelebration() const { return m_showCelebration; }
    bool celebrationButtonShown() const { return m_celebrationButtonShown; }
    QVariantList particles() const;
    const QList<CelebrationParticle>& particleList() const { return m_particles; }
    bool isDismissed() const { return m_isDismissed; }

    // Where the scanning circle travels to, and the ripples and the ring centre on, in a view of
    // that size; and the scanning circle's centre on its way (TutorialGeometry).
    Q_INVOKABLE QPointF target(double viewWidth, double viewHeight) const;
    Q_INVOKABLE QPointF scanningCentre(double progress, double viewWidth, double viewHeight) const;

    // The page came on screen: find the overlay, start the opening sequence. Once.
    Q_INVOKABLE void start();
    // Escape, Space and Return (and Enter); true when the key was one of them.
    Q_INVOKABLE bool handleKey(int key);
    Q_INVOKABLE void handleNext();
    Q_INVOKABLE void handleSkip();
    Q_INVOKABLE void handleNeverShowAgain();
    // The celebration's finish button.
    Q_INVOKABLE void completeCelebration();
    // The page is going away: nothing due runs any more.
    void teardown();

Q_SIGNALS:
    void currentStepChanged();
    void floatingWindowFrameChanged();
    void phaseChanged();
    void particlesChanged();
    void dismissRequested(bool neverShowAgain);

private:
    void updateFloatingWindowFrame();
    void startOpeningSequence();
    // A phase at its time from start(): traced, and skipped once dismissed.
    void schedulePhase(std::chrono::milliseconds at, int number, const QString& name,
                       std::function<void(TutorialViewModel&)> effect);
    void after(std::chrono::milliseconds delay, std::function<void(TutorialViewModel&)> block);
    void dismiss(bool neverShowAgain);
    void setStep(TutorialStep step);

    const bool m_showNeverAgainButton;
    const std::optional<QRectF> m_screenFrame;
    const Dependencies m_dependencies;
    const QString m_hotkeyLabel;
    const QString m_overlayPositionLabel;
    TutorialStep m_currentStep = TutorialStep::Discover;
    QRectF m_floatingWindowFrame;
    bool m_hasFloatingWindowFrame = false;
    bool m_started = false;
    bool m_showSpotlight = false;
    double m_overlayOpacity = 0;
    double m_scanningProgress = 0;
    bool m_spotlightRevealed = false;
    bool m_showCard = false;
    bool m_showCelebration = false;
    bool m_celebrationButtonShown = false;
    bool m_isDismissed = false;
    QList<CelebrationParticle> m_particles;
    std::vector<WorkItemPtr> m_pending;
};
