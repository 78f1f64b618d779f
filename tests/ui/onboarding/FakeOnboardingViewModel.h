/*
 * Gives the onboarding pages a model without any behaviour: state goes out through properties, and
 * actions come back as names appended to one list. Writing a field directly tells QML nothing, so
 * a change reaches the page once the property's signal is emitted. show() and setPermissions()
 * write their fields first and then emit. Several properties share a signal, so one emission makes
 * QML read all of them again. No action moves the step; a test does that itself through show().
 */
#pragma once

#include "ui/onboarding/OnboardingStep.h"

#include <QObject>
#include <QStringList>

// The onboarding sheet's view model as its page sees it: the step and the two permissions set by
// the test, every action recorded by name.
class FakeOnboardingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(OnboardingSteps::OnboardingStep currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(bool stepChangeAnimated READ stepChangeAnimated NOTIFY currentStepChanged)
    Q_PROPERTY(bool hasAccessibilityPermission MEMBER accessibility NOTIFY hasAccessibilityPermissionChanged)
    Q_PROPERTY(bool hasMicrophonePermission MEMBER microphone NOTIFY hasMicrophonePermissionChanged)
    Q_PROPERTY(QString accessibilityProblem MEMBER accessibilityProblem NOTIFY hasAccessibilityPermissionChanged)
    Q_PROPERTY(QString microphoneProblem MEMBER microphoneProblem NOTIFY hasMicrophonePermissionChanged)
    Q_PROPERTY(bool isEnablingAccessibility MEMBER enablingAccessibility NOTIFY checkingChanged)
    Q_PROPERTY(bool isCheckingMicrophone MEMBER checkingMicrophone NOTIFY checkingChanged)
    Q_PROPERTY(QString completionSubtitle MEMBER completionSubtitle NOTIFY hasMicrophonePermissionChanged)

public:
    OnboardingStep currentStep() const { return step; }
    bool stepChangeAnimated() const { return animated; }

    // The step and the animation flag share one signal, so both are written before it is emitted.
    // Otherwise a page could read the new step with the old flag.
    void show(OnboardingStep newStep, bool animate = false)
    {
        step = newStep;
        animated = animate;
        Q_EMIT currentStepChanged();
    }
    // Emits both signals even when nothing changed. The problem texts and the completion subtitle
    // share these signals, so a test that wrote one of those fields calls this to make the page
    // read it.
    void setPermissions(bool accessibilityGranted, bool microphoneGranted)
    {
        accessibility = accessibilityGranted;
        microphone = microphoneGranted;
        Q_EMIT hasAccessibilityPermissionChanged();
        Q_EMIT hasMicrophonePermissionChanged();
    }

    Q_INVOKABLE void appear() { calls.append(QStringLiteral("appear")); }
    Q_INVOKABLE void continueFromWelcome() { calls.append(QStringLiteral("continueFromWelcome")); }
    Q_INVOKABLE void continueFromAccessibility() { calls.append(QStringLiteral("continueFromAccessibility")); }
    Q_INVOKABLE void continueFromMicrophone() { calls.append(QStringLiteral("continueFromMicrophone")); }
    Q_INVOKABLE void openAccessibilitySettings() { calls.append(QStringLiteral("openAccessibilitySettings")); }
    Q_INVOKABLE void requestMicrophonePermission() { calls.append(QStringLiteral("requestMicrophonePermission")); }
    Q_INVOKABLE void restartApp() { calls.append(QStringLiteral("restartApp")); }
    Q_INVOKABLE void completeOnboarding() { calls.append(QStringLiteral("completeOnboarding")); }
    Q_INVOKABLE void sheetClosed() { calls.append(QStringLiteral("sheetClosed")); }
    // Like the position text below, this is a plain call without a change signal. A test sets the
    // label before the page that asks for it is loaded.
    Q_INVOKABLE QString hotkeyLabel() const { return hotkey; }
    Q_INVOKABLE QString floatingWindowPositionText() const { return position; }

    OnboardingStep step = OnboardingStep::Welcome;
    bool animated = false;
    bool accessibility = false;
    bool microphone = false;
    QString accessibilityProblem;
    QString microphoneProblem;
    // Set these two through setProperty() to have checkingChanged emitted; an assignment to the
    // field changes the value silently.
    bool enablingAccessibility = false;
    bool checkingMicrophone = false;
    QString completionSubtitle = QStringLiteral("所有权限已正确设置");
    QString hotkey = QStringLiteral("Fn+Shift");
    QString position = QStringLiteral("底部中间");
    // In the order of the calls, repeats included. It grows until a test clears it.
    QStringList calls;

Q_SIGNALS:
    void currentStepChanged();
    void hasAccessibilityPermissionChanged();
    void hasMicrophonePermissionChanged();
    void checkingChanged();
    void dismissRequested();
};
