#pragma once

#include "base/Dispatch.h"
#include "services/PermissionReader.h"
#include "ui/onboarding/OnboardingStep.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class RepeatingTimer;

// The permission onboarding: welcome, accessibility, microphone, restart and complete. It reads
// both permissions, turns the desktop's accessibility support on and watches for the trust,
// checks the microphone again on request, relaunches the application when accessibility was
// gained during the onboarding, and at the end marks it completed and hands over to the
// first-run tutorial. Never a dead end: each check that finds a permission missing says why in
// the user's words (no accessibility bus, no sound server, no input device…), and the pages may
// go on without it (continueFromAccessibility, continueFromMicrophone).
//
// Settings (real Booleans): "WasAccessibilityJustSet" (written when the watch sees the trust
// gained; consumed by each check, removed at completion), "NeedsRestartAfterPermissions" (written
// before the relaunch) and "OnboardingCompleted" (written at completion).
//
// Permission reads may take a second each, and so may the switch of the accessibility support:
// they run on the background runner, and the reads' results are applied on the main thread in the
// order of the requests (PermissionReader). A tick of the half-second watch is skipped while the
// watch's own read is in flight. The watch stops with the grant, with sheetClosed() and with the
// model. Steps due later and results that arrive after the model is gone do nothing; the tutorial
// hand-off 0.5 s after completion does not depend on the model.
//
// Main thread only.
class PermissionOnboardingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(OnboardingSteps::OnboardingStep currentStep READ currentStep NOTIFY currentStepChanged)
    // Whether the latest step change fades (0.3 s ease-in-out) or is immediate.
    Q_PROPERTY(bool stepChangeAnimated READ stepChangeAnimated NOTIFY currentStepChanged)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY hasAccessibilityPermissionChanged)
    Q_PROPERTY(bool hasMicrophonePermission READ hasMicrophonePermission NOTIFY hasMicrophonePermissionChanged)
    // What the latest check found missing (PermissionDiagnosis); empty when granted or not known.
    Q_PROPERTY(QString accessibilityProblem READ accessibilityProblem NOTIFY hasAccessibilityPermissionChanged)
    Q_PROPERTY(QString microphoneProblem READ microphoneProblem NOTIFY hasMicrophonePermissionChanged)
    // A press of the page's button is being answered: turning the support on, asking for the
    // microphone.
    Q_PROPERTY(bool isEnablingAccessibility READ isEnablingAccessibility NOTIFY checkingChanged)
    Q_PROPERTY(bool isCheckingMicrophone READ isCheckingMicrophone NOTIFY checkingChanged)
    // The completion page's line under its heading: whether every permission is there.
    Q_PROPERTY(QString completionSubtitle READ completionSubtitle NOTIFY completionSubtitleChanged)

public:
    struct Dependencies {
        PermissionReader::Sources permissions;
        // Asks again; blocks for a while, and the answer may come on any thread.
        std::function<void(std::function<void(bool granted)>)> requestMicrophone;
        // Turns the accessibility support on; blocks for up to a second.
        std::function<void()> openAccessibilitySettings;
        // Starts the program detached; false when it could not start.
        std::function<bool(const QString& program, const QStringList& arguments)> startProcess;
        std::function<void(int status)> exitProcess;
        std::function<void(bool showNeverAgainButton)> showTutorial;
        MainScheduler scheduleOnMain;
        std::function<void(std::function<void()> work)> runInBackground;

        // PermissionManager, the accessibility bus, QProcess with the running copy's single-instance
        // claim handed over, the application's exit, TutorialMVPManager, the main queue and the
        // global thread pool.
        static Dependencies standard();
    };

    static inline const QString WasAccessibilityJustSetKey = QStringLiteral("WasAccessibilityJustSet");
    static inline const QString NeedsRestartKey = QStringLiteral("NeedsRestartAfterPermissions");
    static inline const QString OnboardingCompletedKey = QStringLiteral("OnboardingCompleted");

    // initialStep "accessibility" or "microphone" opens there when shown; any other text at the
    // welcome step.
    explicit PermissionOnboardingViewModel(const QString& initialStep = QStringLiteral("welcome"),
                                           QObject* parent = nullptr);
    PermissionOnboardingViewModel(const QString& initialStep, Dependencies dependencies, QObject* parent = nullptr);
    ~PermissionOnboardingViewModel() override;

    OnboardingStep currentStep() const { return m_currentStep; }
    bool stepChangeAnimated() const { return m_stepChangeAnimated; }
    bool hasAccessibilityPermission() const { return m_hasAccessibilityPermission; }
    bool hasMicrophonePermission() const { return m_hasMicrophonePermission; }
    QString accessibilityProblem() const { return m_accessibilityProblem; }
    QString microphoneProblem() const { return m_microphoneProblem; }
    bool isEnablingAccessibility() const { return m_isEnablingAccessibility; }
    bool isCheckingMicrophone() const { return m_isCheckingMicrophone; }
    // "所有权限已正确设置" with both permissions, else that some are missing.
    QString completionSubtitle() const;
    bool wasAccessibilityJustSet() const { return m_wasAccessibilityJustSet; }
    bool isWatchingAccessibility() const { return m_accessibilityPoll != nullptr; }

    // The sheet was shown: read both permissions, and jump to the initial step.
    Q_INVOKABLE void appear();
    // Reads both permissions and consumes "WasAccessibilityJustSet"; then runs `then`.
    void checkPermissions(std::function<void()> then = {});
    Q_INVOKABLE void continueFromWelcome();
    Q_INVOKABLE void continueFromAccessibility();
    Q_INVOKABLE void continueFromMicrophone();
    // Turns the accessibility support on, off the main thread, reads the trust once it did, and
    // (re)starts the half-second watch for the trust.
    Q_INVOKABLE void openAccessibilitySettings();
    // Asks again; an answer of no is followed by a read that says why.
    Q_INVOKABLE void requestMicrophonePermission();
    // Stores the relaunch flag, starts this program again with its arguments and exits; when
    // the new process cannot start, logs and stays.
    Q_INVOKABLE void restartApp();
    // Stores the completion, asks the presenter to close, and 0.5 s later starts the first-run
    // tutorial when it was never shown and not turned off. Once.
    Q_INVOKABLE void completeOnboarding();
    // The sheet closed, however it did: nothing more is watched or due.
    Q_INVOKABLE void sheetClosed();

    // The completion page's labels, read afresh on each call.
    Q_INVOKABLE QString hotkeyLabel() const;
    Q_INVOKABLE QString floatingWindowPositionText() const;

    // The hand-off: the tutorial with its never-show-again button when "/vorlin/tutorial/shown_count"
    // is 0 and "/vorlin/tutorial/disabled" is not true.
    static void startTutorialIfFirstRun(const std::function<void(bool showNeverAgainButton)>& showTutorial);

Q_SIGNALS:
    void currentStepChanged();
    void hasAccessibilityPermissionChanged();
    void hasMicrophonePermissionChanged();
    void checkingChanged();
    void completionSubtitleChanged();
    // The onboarding is done: the presenter closes the sheet.
    void dismissRequested();

private:
    void setStep(OnboardingStep step, bool animated);
    void setAccessibility(bool granted, const QString& problem);
    void setMicrophone(bool granted, const QString& problem);
    void setChecking(bool& flag, bool checking);
    void accessibilitySupportSwitched();
    void applyReading(const PermissionReader::Answer& answer);
    void pollAccessibilityPermission();
    void applyPolledTrust(bool trusted, const QString& problem);
    void handleMicrophonePermissionResult(bool granted);
    void stopWatching();
    // Runs the block 0.5 s later while this model exists and the sheet is open.
    void afterHalfASecond(std::function<void(PermissionOnboardingViewModel&)> block);

    const QString m_initialStep;
    const Dependencies m_dependencies;
    OnboardingStep m_currentStep = OnboardingStep::Welcome;
    bool m_stepChangeAnimated = false;
    bool m_hasAccessibilityPermission = false;
    bool m_hasMicrophonePermission = false;
    QString m_accessibilityProblem;
    QString m_microphoneProblem;
    bool m_isEnablingAccessibility = false;
    bool m_isCheckingMicrophone = false;
    bool m_wasAccessibilityJustSet = false;
    bool m_pollInFlight = false;
    bool m_completed = false;
    PermissionReader m_reader;
    std::unique_ptr<RepeatingTimer> m_accessibilityPoll;
    std::vector<WorkItemPtr> m_pendingSteps;
};
