#pragma once

#include "ui/mainwindow/ContentViewModel.h"

// The main window's page table: each page's QML file and the maker of its view model, and the
// two sheets. Main thread.
namespace ContentPages {

// The dashboard (its help button opens the tutorial), the text-correction and hot-word editors,
// the recording history, the settings (which present the onboarding themselves), the real-time
// test page.
ContentViewModel::Page page(MenuItem item);
ContentViewModel::Page loginSheet();
// The onboarding's sheet, from its welcome step.
ContentViewModel::Page onboardingSheet();
// The onboarding alone, for a page that shows it in a sheet of its own (PermissionOnboardingView).
QString onboardingView();

} // namespace ContentPages
