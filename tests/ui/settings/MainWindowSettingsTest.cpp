// The main window hosts the settings page of its page table, which presents the main window's
// onboarding in a sheet of its own.

#include "SettingsFixture.h"

#include "qml/UiModule.h"
#include "support/pages/PageHarness.h"
#include "ui/mainwindow/ContentPages.h"
#include "ui/mainwindow/ContentViewModel.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"

#include <QQuickItem>

namespace {

// A page for the other rows, and a sign-in sheet that closes at once (nobody is signed in, so
// the fetch of a signed-in user never starts).
const QByteArray kOtherPage = "import QtQuick\nItem { objectName: \"otherPage\" }\n";
const QByteArray kClosingSheet = R"(
import QtQuick
import QtQuick.Controls
Popup {
    id: sheet
    required property QtObject viewModel
    signal dismissRequested()
    onOpened: Qt.callLater(sheet.dismissRequested)
}
)";

} // namespace

class MainWindowSettingsTest : public SettingsFixture {
protected:
    QString write(const QString& name, const QByteArray& text)
    {
        QFile file(m_files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return QUrl::fromLocalFile(file.fileName()).toString();
    }

    QTemporaryDir m_files;
};

TEST_F(MainWindowSettingsTest, TheSettingsRowShowsTheSettingsPageAndItsOnboarding)
{
    SettingsManager::defaults().setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    const QString otherPage = write(QStringLiteral("OtherPage.qml"), kOtherPage);
    const QString sheet = write(QStringLiteral("ClosingSheet.qml"), kClosingSheet);
    ContentViewModel model(ContentViewModel::Dependencies{
        .page = [this, otherPage](MenuItem item) {
            if (item != MenuItem::Settings)
                return ContentViewModel::Page{otherPage, {}};
            // The table's page, with a model on this test's fakes.
            return ContentViewModel::Page{ContentPages::page(item).source, [this] { return makePage().release(); }};
        },
        .loginSheet = {sheet, [] { return new QObject; }},
        .onboardingSheet = {sheet, [] { return new QObject; }},
        .onboardingView = ContentPages::onboardingView(),
        .later = [](std::function<void()> block) { block(); },
    });
    {
        // Tall enough for every card of the settings page.
        PageHarness page(QSize(1100, 2600));
        ASSERT_TRUE(page.load(QStringLiteral("ContentView.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)}}));
        ASSERT_TRUE(page.settleUntil([&] { return !model.showLoginView(); }));
        page.click(QStringLiteral("pageRow4"));
        waitForPermissionReads();
        page.settle();
        ASSERT_TRUE(page.isVisible(QStringLiteral("settingsScroll")));
        EXPECT_TRUE(page.settleUntil([&] { return page.items(QStringLiteral("otherPage")).isEmpty(); }))
            << "the page before has faded out";
        QQuickItem* settings = page.item(QStringLiteral("settingsScroll"))->parentItem();
        while (settings && !settings->property("onboardingSource").isValid())
            settings = settings->parentItem();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->property("onboardingSource").toUrl(),
                  UiModule::componentUrl(QStringLiteral("PermissionOnboardingView.qml")));

        page.click(QStringLiteral("microphoneButton"));
        ASSERT_TRUE(page.settleUntil([&] {
            return page.visibleTexts(QStringLiteral("pageTitle")).contains(QStringLiteral("所需权限"));
        })) << "the onboarding at the card's step";
        EXPECT_TRUE(page.isVisible(QStringLiteral("permissionSheet")));
        waitForPermissionReads();
    }
    waitForPermissionReads();
}
