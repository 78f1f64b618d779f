/*
 * Hands QML a new onboarding view model on each call, built from the given step and owner.
 */
#include "PermissionOnboardingModels.h"

#include "ui/onboarding/PermissionOnboardingViewModel.h"

QObject* PermissionOnboardingModels::make(const QString& initialStep, QObject* owner) const
{
    return new PermissionOnboardingViewModel(initialStep, owner);
}
