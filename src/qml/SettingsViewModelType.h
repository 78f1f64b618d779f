#pragma once

#include "ui/SettingsContentViewModel.h"

#include <QtQml/qqmlregistration.h>

// Lets a QML page make the settings page's view model with the application's dependencies:
//   SettingsContentView { viewModel: SettingsContentViewModel {} }
// so the main window can build the page anew on each visit.
struct SettingsViewModelType {
    Q_GADGET
    QML_FOREIGN(SettingsContentViewModel)
    QML_NAMED_ELEMENT(SettingsContentViewModel)
};
