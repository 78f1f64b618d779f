#include "PermissionOnboardingModels.h"

#include "ui/PermissionOnboardingViewModel.h"

QObject* PermissionOnboardingModels::make(const QString& initialStep, QObject* owner) const
{
    return new PermissionOnboardingViewModel(initialStep, owner);
}
