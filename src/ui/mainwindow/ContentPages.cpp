/*
 * Pairs each menu item, and each of two sheets, with a QML file name and a function that makes its
 * view model. Building a table entry creates no model; that happens when the function is called,
 * and each call gives a new object. No parent is passed, so the caller must take ownership, as
 * ContentViewModel does straight after the call.
 */
#include "ContentPages.h"

#include "ui/pages/dashboard/DashboardViewModel.h"
#include "ui/pages/hotWords/HotWordsViewModel.h"
#include "ui/pages/login/LoginViewModel.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"
#include "ui/pages/history/RecordingHistoryViewModel.h"
#include "ui/settings/SettingsContentViewModel.h"
#include "ui/pages/testing/TencentRealtimeTestViewModel.h"
#include "ui/pages/textCorrection/TextCorrectionViewModel.h"
#include "ui/tutorial/TutorialMVPManager.h"

namespace ContentPages {

ContentViewModel::Page page(MenuItem item)
{
    // Without a default case, compilers can warn when a new MenuItem has no page here.
    switch (item) {
    case MenuItem::Dashboard:
        return ContentViewModel::Page{QStringLiteral("DashboardView.qml"), [] {
            // Keeps the standard dependencies apart from showTutorial, which is replaced to lead
            // to the shared tutorial manager.
            DashboardViewModel::Dependencies dependencies = DashboardViewModel::Dependencies::standard();
            dependencies.showTutorial = [](bool showNeverAgainButton) {
                TutorialMVPManager::shared().showTutorial(showNeverAgainButton);
            };
            return new DashboardViewModel(std::move(dependencies));
        }};
    case MenuItem::TextCorrection:
        // The returned pointer is converted to QObject*, so a page's model must derive from
        // QObject.
        return ContentViewModel::Page{QStringLiteral("TextCorrectionView.qml"), [] { return new TextCorrectionViewModel; }};
    case MenuItem::Hotwords:
        return ContentViewModel::Page{QStringLiteral("HotWordsView.qml"), [] { return new HotWordsViewModel; }};
    case MenuItem::RecordingHistory:
        return ContentViewModel::Page{QStringLiteral("RecordingHistoryView.qml"), [] { return new RecordingHistoryViewModel; }};
    case MenuItem::Testing:
        return ContentViewModel::Page{QStringLiteral("TestingView.qml"), [] { return new TencentRealtimeTestViewModel; }};
    case MenuItem::Settings:
        return ContentViewModel::Page{QStringLiteral("SettingsContentView.qml"), [] { return new SettingsContentViewModel; }};
    }
    // A value outside the cases gets an empty source and no maker, which makePageModel() answers
    // with null.
    return {};
}

ContentViewModel::Page loginSheet()
{
    return {QStringLiteral("LoginView.qml"), [] { return new LoginViewModel; }};
}

ContentViewModel::Page onboardingSheet()
{
    return {QStringLiteral("PermissionOnboardingSheet.qml"), [] { return new PermissionOnboardingViewModel; }};
}

QString onboardingView()
{
    return QStringLiteral("PermissionOnboardingView.qml");
}

} // namespace ContentPages
