/*
 * Moves the user through the permission pages by turning permission readings into step changes.
 * Readings come from full checks, the repeating watch and button presses, and end in
 * setAccessibility or setMicrophone, which signal only on a change. A gain seen by the watch, or a
 * granted microphone request, queues the next step in m_pendingSteps, which stopWatching cancels
 * together with the watch. Blocking calls run in the background and come back to the main thread
 * before they touch the model.
 */
#include "PermissionOnboardingViewModel.h"

#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/system/SingleInstance.h"
#include "services/PermissionManager.h"
#include "ui/onboarding/CompleteViewText.h"
#include "ui/kit/RepeatingTimer.h"
#include "ui/tutorial/TutorialMVPManager.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kPollPeriod = 500ms;
constexpr std::chrono::milliseconds kStepDelay = 500ms;
constexpr std::chrono::milliseconds kTutorialDelay = 500ms;

} // namespace

PermissionOnboardingViewModel::Dependencies PermissionOnboardingViewModel::Dependencies::standard()
{
    // One Sources value supplies both the permission reads and runInBackground below, so reads and
    // blocking button actions use the same runner.
    const PermissionReader::Sources permissions = PermissionReader::Sources::standard();
    return {
        .permissions = permissions,
        .requestMicrophone = &PermissionManager::requestMicrophonePermission,
        .openAccessibilitySettings = [] { AccessibilityTrust::enableAccessibilityBus(); },
        .startProcess = [](const QString& program, const QStringList& arguments) {
            const auto start = [&] { return QProcess::startDetached(program, arguments); };
            // The new copy must find the claim free, or it takes this copy for a running one.
            SingleInstance* instance = SingleInstance::application();
            // Without an instance object there is no claim to hand over, so the program is started
            // directly.
            return instance ? instance->handOver(start) : start();
        },
        .exitProcess = [](int status) { QCoreApplication::exit(status); },
        .showTutorial = [](bool showNeverAgainButton) { TutorialMVPManager::shared().showTutorial(showNeverAgainButton); },
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .runInBackground = permissions.runInBackground,
    };
}

PermissionOnboardingViewModel::PermissionOnboardingViewModel(const QString& initialStep, QObject* parent)
    : PermissionOnboardingViewModel(initialStep, Dependencies::standard(), parent)
{
}

// Members are initialised in the order the header declares them, so m_dependencies must stay
// declared above m_reader, which is built from it.
PermissionOnboardingViewModel::PermissionOnboardingViewModel(const QString& initialStep, Dependencies dependencies,
                                                             QObject* parent)
    : QObject(parent),
      m_initialStep(initialStep),
      m_dependencies(std::move(dependencies)),
      m_reader(m_dependencies.permissions)
{
}

PermissionOnboardingViewModel::~PermissionOnboardingViewModel()
{
    stopWatching();
}

void PermissionOnboardingViewModel::appear()
{
    // The jump below does not depend on the reading; its answer updates the flags whenever it
    // arrives.
    checkPermissions();
    if (m_initialStep == QLatin1String("accessibility"))
        setStep(OnboardingStep::Accessibility, false);
    else if (m_initialStep == QLatin1String("microphone"))
        setStep(OnboardingStep::Microphone, false);
}

void PermissionOnboardingViewModel::checkPermissions(std::function<void()> then)
{
    // `then` runs after applyReading, so it sees the fresh flags; continueFromWelcome relies on
    // this to choose its page.
    m_reader.read(PermissionReader::Both, [this, then = std::move(then)](const PermissionReader::Answer& answer) {
        applyReading(answer);
        if (then)
            then();
    });
}

void PermissionOnboardingViewModel::applyReading(const PermissionReader::Answer& answer)
{
    // A permission the answer holds no value for keeps its last known state and problem text.
    if (answer.accessibility)
        setAccessibility(*answer.accessibility, answer.accessibilityProblem);
    if (answer.microphone)
        setMicrophone(*answer.microphone, answer.microphoneProblem);
    SettingsStore& settings = SettingsManager::defaults();
    // Moves the mark from the store into the member. The stored one is gone after this check, but
    // the member is not set back to false, so later checks do not lose it.
    if (settings.boolean(WasAccessibilityJustSetKey)) {
        m_wasAccessibilityJustSet = true;
        settings.remove(WasAccessibilityJustSetKey);
    }
}

void PermissionOnboardingViewModel::continueFromWelcome()
{
    // The page is chosen only once the reading is in. With accessibility granted and the
    // microphone missing it is Microphone; with both granted it is Complete, without passing
    // Restart.
    checkPermissions([this] {
        if (!m_hasAccessibilityPermission)
            setStep(OnboardingStep::Accessibility, true);
        else if (m_hasMicrophonePermission)
            setStep(OnboardingStep::Complete, true);
        else
            setStep(OnboardingStep::Microphone, true);
    });
}

void PermissionOnboardingViewModel::continueFromAccessibility()
{
    // The grant is not checked, so the user can go on without it. applyPolledTrust also comes
    // here, half a second after a gain.
    setStep(OnboardingStep::Microphone, true);
}

void PermissionOnboardingViewModel::continueFromMicrophone()
{
    // Decided by the mark, not by the current grant: trust gained during the watch leads to
    // Restart, while trust that was there from the start, with no stored mark, leads to Complete.
    setStep(m_wasAccessibilityJustSet ? OnboardingStep::Restart : OnboardingStep::Complete, true);
}

void PermissionOnboardingViewModel::openAccessibilitySettings()
{
    // Stays set until the reading in accessibilitySupportSwitched has answered.
    setChecking(m_isEnablingAccessibility, true);
    // A D-Bus call that may wait for its time-out.
    m_dependencies.runInBackground([self = QPointer(this), open = m_dependencies.openAccessibilitySettings] {
        open();
        // The pointer is tested on the main thread, where the model lives, so the model cannot be
        // destroyed between the test and the call.
        Dispatch::mainAsync([self] {
            if (self)
                self->accessibilitySupportSwitched();
        });
    });
    // Starts without waiting for the switch to return. It must exist by the time a reading is
    // applied, because applyPolledTrust ignores readings without it. A second press replaces the
    // earlier timer.
    m_accessibilityPoll = std::make_unique<RepeatingTimer>(m_dependencies.scheduleOnMain, kPollPeriod,
                                                           [this] { pollAccessibilityPermission(); });
}

void PermissionOnboardingViewModel::accessibilitySupportSwitched()
{
    // The press is answered by what the switch changed, also where it could change nothing.
    m_reader.read(PermissionReader::Accessibility, [this](const PermissionReader::Answer& answer) {
        // Cleared before the answer is examined, so a reading without a value also ends the busy
        // state.
        setChecking(m_isEnablingAccessibility, false);
        if (answer.accessibility)
            applyPolledTrust(*answer.accessibility, answer.accessibilityProblem);
    });
}

void PermissionOnboardingViewModel::pollAccessibilityPermission()
{
    // A read can outlast the 500 ms period: one that takes a second spans two ticks, and without
    // this mark such reads would pile up.
    if (m_pollInFlight)
        return;
    m_pollInFlight = true;
    m_reader.read(PermissionReader::Accessibility, [this](const PermissionReader::Answer& answer) {
        // Cleared for an answer without a value too, or every later tick would be skipped.
        m_pollInFlight = false;
        if (answer.accessibility)
            applyPolledTrust(*answer.accessibility, answer.accessibilityProblem);
    });
}

void PermissionOnboardingViewModel::applyPolledTrust(bool trusted, const QString& problem)
{
    // The watch's reads and the button's read both end here. Once one of them has handled the
    // gain, or the sheet has closed, a late answer must not queue the step again.
    if (!m_accessibilityPoll)
        return;
    // Compared before setAccessibility overwrites the flag. Only a change from missing to trusted
    // counts; trust that was already known leaves the watch running and the step as it is.
    const bool gained = trusted && !m_hasAccessibilityPermission;
    setAccessibility(trusted, problem);
    if (!gained)
        return;
    m_accessibilityPoll.reset();
    m_wasAccessibilityJustSet = true;
    // The member serves this model; the stored mark lets the next check find the gain if the
    // application ends before completion.
    SettingsManager::set(SettingsStore::Value(true), WasAccessibilityJustSetKey);
    afterHalfASecond([](PermissionOnboardingViewModel& model) { model.continueFromAccessibility(); });
}

void PermissionOnboardingViewModel::requestMicrophonePermission()
{
    setChecking(m_isCheckingMicrophone, true);
    // The request reads the sound server first, which may take a second.
    m_dependencies.runInBackground([self = QPointer(this), request = m_dependencies.requestMicrophone] {
        // The answer may come on any thread, so this callback only passes the result on and leaves
        // the model alone.
        request([self](bool granted) {
            Dispatch::mainAsync([self, granted] {
                if (self)
                    self->handleMicrophonePermissionResult(granted);
            });
        });
    });
}

void PermissionOnboardingViewModel::handleMicrophonePermissionResult(bool granted)
{
    if (granted) {
        setChecking(m_isCheckingMicrophone, false);
        setMicrophone(true, {});
        // The page shows the grant for 500 ms before it moves on.
        afterHalfASecond([](PermissionOnboardingViewModel& model) { model.continueFromMicrophone(); });
        return;
    }
    // A refusal says why: no sound server, or no input on it.
    m_reader.read(PermissionReader::Microphone, [this](const PermissionReader::Answer& answer) {
        // The busy state lasts through this second read, so the button is released only when the
        // reason is known.
        setChecking(m_isCheckingMicrophone, false);
        if (answer.microphone)
            setMicrophone(*answer.microphone, answer.microphoneProblem);
    });
}

void PermissionOnboardingViewModel::restartApp()
{
    // The flag first: the new process reads it as soon as it starts.
    SettingsManager::set(SettingsStore::Value(true), NeedsRestartKey);
    const QString program = QCoreApplication::applicationFilePath();
    // The first argument is the program's own name, so it is dropped: {"app", "--x"} passes on
    // {"--x"}.
    if (!m_dependencies.startProcess(program, QCoreApplication::arguments().mid(1))) {
        VLOG_ERROR(QStringLiteral("[Onboarding] 无法重新启动应用: ") + program);
        return;
    }
    // Reached only after the new process was started, so a failed start leaves this copy running.
    m_dependencies.exitProcess(0);
}

void PermissionOnboardingViewModel::completeOnboarding()
{
    // A second call would schedule the tutorial twice and ask the presenter to close again.
    if (m_completed)
        return;
    m_completed = true;
    SettingsManager::set(SettingsStore::Value(true), OnboardingCompletedKey);
    SettingsManager::set(std::nullopt, WasAccessibilityJustSetKey);
    // Cancels the queued steps. The tutorial below goes straight to the scheduler, not into
    // m_pendingSteps, so neither this nor sheetClosed cancels it.
    stopWatching();
    // Due after the sheet and this model are gone.
    m_dependencies.scheduleOnMain(kTutorialDelay, [showTutorial = m_dependencies.showTutorial] {
        startTutorialIfFirstRun(showTutorial);
    });
    // Emitted last, so nothing here touches the model after a receiver has reacted, even by
    // destroying it.
    Q_EMIT dismissRequested();
}

void PermissionOnboardingViewModel::sheetClosed()
{
    stopWatching();
}

QString PermissionOnboardingViewModel::hotkeyLabel() const
{
    return CompleteViewText::hotkeyLabel(SettingsManager::defaults());
}

QString PermissionOnboardingViewModel::floatingWindowPositionText() const
{
    return CompleteViewText::floatingWindowPositionText(SettingsManager::defaults());
}

void PermissionOnboardingViewModel::startTutorialIfFirstRun(const std::function<void(bool)>& showTutorial)
{
    // Asked when the delay has run out, so it goes by the settings of that moment.
    if (TutorialMVPManager::isFirstShowingDue(SettingsManager::defaults()))
        showTutorial(true);
}

void PermissionOnboardingViewModel::setStep(OnboardingStep step, bool animated)
{
    if (m_currentStep == step)
        return;
    // Both properties share one signal, so both are set before it and a handler never pairs the
    // new step with the old animation flag.
    m_stepChangeAnimated = animated;
    m_currentStep = step;
    Q_EMIT currentStepChanged();
}

QString PermissionOnboardingViewModel::completionSubtitle() const
{
    return m_hasAccessibilityPermission && m_hasMicrophonePermission ? QStringLiteral("所有权限已正确设置")
                                                                      : QStringLiteral("部分权限尚未开启，可随时在设置中重新检测");
}

void PermissionOnboardingViewModel::setAccessibility(bool granted, const QString& problem)
{
    // A granted permission shows no problem, whatever text came with it. While it is missing, a
    // changed text alone still signals, but leaves the subtitle alone, which depends on the grants
    // only.
    const QString shown = granted ? QString() : problem;
    if (m_hasAccessibilityPermission == granted && m_accessibilityProblem == shown)
        return;
    const bool subtitleChanges = m_hasAccessibilityPermission != granted;
    m_hasAccessibilityPermission = granted;
    m_accessibilityProblem = shown;
    Q_EMIT hasAccessibilityPermissionChanged();
    if (subtitleChanges)
        Q_EMIT completionSubtitleChanged();
}

void PermissionOnboardingViewModel::setMicrophone(bool granted, const QString& problem)
{
    const QString shown = granted ? QString() : problem;
    if (m_hasMicrophonePermission == granted && m_microphoneProblem == shown)
        return;
    const bool subtitleChanges = m_hasMicrophonePermission != granted;
    m_hasMicrophonePermission = granted;
    m_microphoneProblem = shown;
    Q_EMIT hasMicrophonePermissionChanged();
    if (subtitleChanges)
        Q_EMIT completionSubtitleChanged();
}

// `flag` is one of the two busy members, which share this signal.
void PermissionOnboardingViewModel::setChecking(bool& flag, bool checking)
{
    if (flag == checking)
        return;
    flag = checking;
    Q_EMIT checkingChanged();
}

void PermissionOnboardingViewModel::stopWatching()
{
    m_accessibilityPoll.reset();
    // The exchange empties the member first, so each item is cancelled once and a repeated call
    // finds nothing to do.
    for (const WorkItemPtr& step : std::exchange(m_pendingSteps, {}))
        step->cancel();
}

void PermissionOnboardingViewModel::afterHalfASecond(std::function<void(PermissionOnboardingViewModel&)> block)
{
    // Kept so that stopWatching can cancel it; items that have already run stay in the list until
    // then.
    m_pendingSteps.push_back(m_dependencies.scheduleOnMain(kStepDelay, [self = QPointer(this), block = std::move(block)] {
        if (self)
            block(*self);
    }));
}
