// The main window hosts the recording-history page of its page table, with its real web view.

#include "WebViewFixture.h"

#include "services/UserManager.h"
#include "ui/mainwindow/ContentPages.h"
#include "ui/mainwindow/ContentViewModel.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"
#include "ui/pages/history/RecordingHistoryViewModel.h"

#include <QFile>
#include <QTemporaryDir>

using MainWindowHistoryTest = LongRecordingFixture;

// Loads the main window's content with a page table of its own: the history entry keeps its real
// source and gets a model on this test's manager, and the other entries share one trivial page.
// Selecting the history entry must then bring up its header and leave no trace of the trivial
// page.
TEST_F(MainWindowHistoryTest, TheHistoryEntryShowsTheHistoryPage)
{
    // Every other page is an empty one.
    QTemporaryDir folder;
    QFile otherPage(folder.filePath(u"OtherPage.qml"_s));
    ASSERT_TRUE(otherPage.open(QIODevice::WriteOnly));
    otherPage.write("import QtQuick\nItem { objectName: \"otherPage\" }\n");
    // Closed so that the text is on disk before the QML engine opens the file by its name.
    otherPage.close();
    // The profile reply, the stored phone and token and the finished onboarding describe a
    // returning user, who has no need of the login or permission steps.
    server().setReply("GET", u"auth/mev2"_s, FakeApiServer::json(R"({"code":0,"data":{"id":"u1"}})"));
    settings().setString(UserManager::PhoneKey, u"13800138000"_s);
    settings().setString(UserManager::TokenKey, u"token"_s);
    settings().setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    ContentViewModel model(ContentViewModel::Dependencies{
        .page = [this, &otherPage](MenuItem item) {
            if (item != MenuItem::RecordingHistory)
                return ContentViewModel::Page{QUrl::fromLocalFile(otherPage.fileName()).toString(), {}};
            // The table's page, with a model on this test's manager.
            return ContentViewModel::Page{ContentPages::page(item).source, [this] {
                // The standard options stay, except for those that tie the page to this test.
                RecordingHistoryViewModel::Options options = RecordingHistoryViewModel::standard();
                options.bridge.manager = &manager();
                options.bridge.scheduleOnMain = scheduler();
                options.overlay = [] { return nullptr; };
                options.webViewProgram = webViewProgram();
                return new RecordingHistoryViewModel(options);
            }};
        },
        .loginSheet = ContentPages::loginSheet(),
        .onboardingSheet = ContentPages::onboardingSheet(),
        .onboardingView = ContentPages::onboardingView(),
        .later = [](std::function<void()> block) { block(); },
    });
    // Declared after the model and so destroyed before it: the loaded view holds a plain pointer
    // to the model.
    PageHarness page(QSize(1100, 720));
    ASSERT_TRUE(page.load(u"ContentView.qml"_s, {{u"viewModel"_s, QVariant::fromValue<QObject*>(&model)}}));
    model.select(MenuItem::RecordingHistory, false);
    page.settle();
    EXPECT_TRUE(page.isVisible(u"historyHeader"_s));
    EXPECT_TRUE(page.items(u"otherPage"_s).isEmpty());
    expectOnlyWebEngineLoadWarnings(page);
}
