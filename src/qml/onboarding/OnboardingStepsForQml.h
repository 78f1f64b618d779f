#pragma once

#include "ui/onboarding/OnboardingStep.h"

#include <QtQml/qqml.h>

// The onboarding's step enumeration for QML, under the name OnboardingSteps.
struct OnboardingStepsForQml {
    Q_GADGET
    QML_FOREIGN(OnboardingSteps)
    QML_NAMED_ELEMENT(OnboardingSteps)
    QML_UNCREATABLE("OnboardingSteps only holds the step enumeration")
};
