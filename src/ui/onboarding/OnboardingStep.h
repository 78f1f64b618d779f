#pragma once

#include <QObject>

// The five steps of the permission onboarding, in the order it walks them. QML sees the
// enumerators as OnboardingSteps.Welcome, …; OnboardingSteps only carries the enumeration.
class OnboardingSteps : public QObject {
    Q_OBJECT

public:
    enum class OnboardingStep { Welcome, Accessibility, Microphone, Restart, Complete };
    Q_ENUM(OnboardingStep)

    OnboardingSteps() = delete;
};

using OnboardingStep = OnboardingSteps::OnboardingStep;
