#pragma once

#include "ui/ContentViewModel.h"

// The main window's page table: each page's QML file and the maker of its view model, and the
// two sheets. Main thread.
namespace ContentPages {

// The dashboard (its help button opens the tutorial), the text-correction and hot-word editors,
// the real-time test page; none for a page the program does not have yet.
std::optional<ContentViewModel::Page> page(MenuItem item);
ContentViewModel::Page loginSheet();
// The onboarding from its welcome step.
ContentViewModel::Page onboardingSheet();

} // namespace ContentPages
