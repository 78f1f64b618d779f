// The main window's content offscreen with fake pages and sheets: the sidebar, the user card and
// its menu, page switching and the sheets.
#include "services/UserManager.h"
#include "NamedObject.h"
#include "support/ApiTestFixture.h"
#include "support/SteppedAnimationDriver.h"
#include "support/pages/PageHarness.h"
#include "ui/mainwindow/ContentPages.h"
#include "ui/mainwindow/ContentViewModel.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A page that shows its model's name.
const QByteArray kFakePage = R"(
import QtQuick
Rectangle {
    required property QtObject viewModel
    objectName: "fakePage"
    color: "#2c2c2e"
    Text {
        objectName: "fakePageTitle"
        anchors.centerIn: parent
        text: parent.viewModel.objectName
        color: "white"
        font.pixelSize: 24
    }
}
)";

// A sheet that shows its model's name and asks to close when clicked.
const QByteArray kFakeSheet = R"(
import QtQuick
import QtQuick.Controls
Popup {
    id: sheet
    required property QtObject viewModel
    property rect area // where the window would have it centred
    signal dismissRequested()
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    height: 200
    modal: true
    closePolicy: Popup.NoAutoClose
    contentItem: Text {
        objectName: "fakeSheetTitle"
        text: sheet.viewModel.objectName
        color: "white"
        font.pixelSize: 20
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        TapHandler { onTapped: sheet.dismissRequested() }
    }
    background: Rectangle { objectName: "fakeSheet"; color: "#3a3a3c"; radius: 10 }
}
)";

// The fake server answers the user fetch of each appearance.
class ContentViewTest : public ApiTestFixture {
protected:
    // The base fixture goes first because the server and the settings used after it come from
    // there. The two QML files are on disk before load() hands out their URLs.
    void SetUp() override
    {
        ApiTestFixture::SetUp();
        server().setReply("GET", QStringLiteral("auth/mev2"), FakeApiServer::json(R"({"code":0,"data":{"id":"u1"}})"));
        writeFile(QStringLiteral("FakePage.qml"), kFakePage);
        writeFile(QStringLiteral("FakeSheet.qml"), kFakeSheet);
        // With the onboarding marked as completed, the sheet a signed-out window opens is the
        // sign-in one, and a signed-in window opens none.
        settings().setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    }

    // Returns void because ASSERT_TRUE needs that. A failed open ends just this function, and
    // SetUp() goes on. The file is flushed and closed when it leaves scope, so the text is
    // complete before QML reads it.
    void writeFile(const QString& name, const QByteArray& text)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString url(const QString& name) { return QUrl::fromLocalFile(folder.filePath(name)).toString(); }

    // Has to run before load(), so that the phone number and token are in the settings by the time
    // the model is built and the window first drawn.
    void signIn()
    {
        settings().setString(UserManager::PhoneKey, QStringLiteral("13800138000"));
        settings().setString(UserManager::TokenKey, QStringLiteral("token"));
    }

    // Builds the model over fake pages and sheets, loads the content with it and lets the opening
    // animations finish. The model stays owned by the fixture; QML just gets a pointer to it.
    // Callers assert the returned root before using it.
    QQuickItem* load()
    {
        // The later hook runs its block at once, so work the model would put off is done within
        // the same call and the tests need not wait for it.
        model = std::make_unique<ContentViewModel>(ContentViewModel::Dependencies{
            .page = [this](MenuItem item) {
                // The URL is the same for every item; the pages differ by the model the inner
                // function makes. Its name carries the item's number, so MenuItem::Hotwords gives
                // "page 3". Each model made is also kept in pageModels, which lets a test count
                // them and see when one is destroyed.
                return ContentViewModel::Page{url(QStringLiteral("FakePage.qml")), [this, item] {
                                                  QObject* made = named(QStringLiteral("page %1").arg(int(item)));
                                                  pageModels.append(made);
                                                  return made;
                                              }};
            },
            .loginSheet = {url(QStringLiteral("FakeSheet.qml")), [] { return named(QStringLiteral("sign-in")); }},
            .onboardingSheet = {url(QStringLiteral("FakeSheet.qml")), [] { return named(QStringLiteral("onboarding")); }},
            .onboardingView = ContentPages::onboardingView(),
            .later = [](std::function<void()> block) { block(); },
        });
        QQuickItem* root = page.load("ContentView.qml", {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(model.get())}});
        settle();
        return root;
    }

    // Moves the stepped animation clock first, then lets the page take in the result. Calling
    // page.settle() alone leaves that clock where it is, which some checks below rely on.
    void settle(std::chrono::milliseconds time = 400ms)
    {
        animations.advance(time);
        page.settle();
    }

    // Gives an empty string when no item of that name is visible, so a missing item shows up as a
    // failed comparison.
    QString visibleText(const char* objectName) { return page.visibleTexts(QString::fromLatin1(objectName)).value(0); }

    // Members are destroyed in reverse order: the page harness goes first, while the model its QML
    // is bound to, the animation driver and the folder with the QML files still exist. Keep page
    // last.
    QTemporaryDir folder;
    SteppedAnimationDriver animations;
    std::unique_ptr<ContentViewModel> model;
    // QPointer turns null when its object is destroyed, while the entry stays in the list. The
    // size therefore counts models ever made, not those still alive.
    QList<QPointer<QObject>> pageModels;
    PageHarness page{QSize(1100, 720)};
};

} // namespace

TEST_F(ContentViewTest, SignedInTheSidebarListsThePagesAndTheMaskedNumber)
{
    signIn();
    ASSERT_TRUE(load());
    EXPECT_DOUBLE_EQ(page.geometry("sidebar").width(), 250);
    EXPECT_EQ(page.text("productName"), QStringLiteral("澜笺输入法"));
    QStringList titles;
    for (QQuickItem* row : page.items(QStringLiteral("rowTitle")))
        titles.append(row->property("text").toString());
    // Compares the whole list, so the order and the number of rows count as well as the titles.
    // The testing page has no row here.
    EXPECT_EQ(titles, QStringList({QStringLiteral("仪表盘"), QStringLiteral("智能优化"), QStringLiteral("热词"),
                                   QStringLiteral("设置")}));
    // The stored 13800138000 keeps its first three and last four digits, and the four between them
    // become asterisks.
    EXPECT_EQ(page.text("userName"), QStringLiteral("138****8000"));
    EXPECT_EQ(page.text("userCaption"), QStringLiteral("当前账号"));
    EXPECT_TRUE(page.isVisible("userMenuButton"));
    EXPECT_FALSE(page.isVisible("loginButton"));
    EXPECT_FALSE(page.isVisible("userMenu"));
    EXPECT_EQ(visibleText("fakePageTitle"), QStringLiteral("page 0"));
    page.screenshot(QStringLiteral("main-window-signed-in"));
}

TEST_F(ContentViewTest, ARowShowsAFreshPageAndTheOldOneGoesWithItsModel)
{
    signIn();
    ASSERT_TRUE(load());
    // Taken before the click, as a QPointer, so that the model's destruction can be seen later
    // without touching a dead object.
    QPointer<QObject> first = pageModels.value(0);
    ASSERT_TRUE(first);
    page.click("pageRow3");
    EXPECT_EQ(model->selectedMenuItem(), MenuItem::Hotwords);
    // Counted before the animation clock is moved on, so the leaving page and the arriving one
    // both exist.
    EXPECT_EQ(page.items(QStringLiteral("fakePage")).size(), 2) << "fading from one to the other";
    settle(400ms);
    EXPECT_EQ(page.items(QStringLiteral("fakePage")).size(), 1);
    EXPECT_EQ(visibleText("fakePageTitle"), QStringLiteral("page 3"));
    EXPECT_TRUE(first.isNull()) << "the page's model went with it";

    page.click("pageRow3");
    // One model from the opening and one from the first click on the row; a third would mean the
    // page had been built again.
    EXPECT_EQ(pageModels.size(), 2) << "the selected row again changes nothing";

    // The second argument turns the animation off. Only page.settle() follows, so the clock stands
    // still and a fade would still show two pages at the check below.
    model->select(MenuItem::Testing, false);
    page.settle();
    EXPECT_EQ(page.items(QStringLiteral("fakePage")).size(), 1) << "code selects without a fade";
    EXPECT_EQ(visibleText("fakePageTitle"), QStringLiteral("page 5"));
    for (QQuickItem* row : page.items(QStringLiteral("rowBackground")))
        EXPECT_EQ(row->property("color").value<QColor>().alpha(), 0) << "no row is the testing page's";
}

TEST_F(ContentViewTest, TheUserMenuOpensFromTheCardAndClosesOnAPressElsewhere)
{
    signIn();
    ASSERT_TRUE(load());
    page.click("userCard");
    settle();
    EXPECT_TRUE(model->showUserMenu());
    EXPECT_TRUE(page.isVisible("signOutButton"));
    page.screenshot(QStringLiteral("main-window-menu-open"));

    // The title belongs to the page, outside the menu and the card, so this stands for a press
    // anywhere else.
    page.click("fakePageTitle");
    settle();
    EXPECT_FALSE(model->showUserMenu());

    page.click("userMenuButton");
    settle();
    EXPECT_TRUE(model->showUserMenu()) << "the chevron flips it";
    // The button lies outside the menu too. If this press closed the menu as a press elsewhere and
    // then flipped it, the menu would end up open again and the check below would fail.
    page.click("userMenuButton");
    settle();
    EXPECT_FALSE(model->showUserMenu());

    // The previous press left the menu closed, so it is opened again to reach the sign-out button.
    page.click("userMenuButton");
    settle();
    page.click("signOutButton");
    settle();
    EXPECT_EQ(page.text("userName"), QStringLiteral("未登录"));
    EXPECT_EQ(page.text("userCaption"), QStringLiteral("请先登录"));
    EXPECT_FALSE(page.isVisible("userMenu"));
    EXPECT_TRUE(page.items(QStringLiteral("fakeSheetTitle")).isEmpty()) << "no sheet opens";
}

TEST_F(ContentViewTest, SignedOutTheCardOffersTheSignInSheet)
{
    // Without signIn() there is no phone number or token, and the sign-in sheet opens by itself
    // with the window.
    ASSERT_TRUE(load());
    EXPECT_EQ(visibleText("fakeSheetTitle"), QStringLiteral("sign-in"));
    // The fake sheet only emits dismissRequested() when tapped; it is the window that has to close
    // it.
    page.click("fakeSheetTitle");
    settle();
    EXPECT_TRUE(page.items(QStringLiteral("fakeSheetTitle")).isEmpty());
    EXPECT_EQ(page.text("userName"), QStringLiteral("未登录"));
    EXPECT_TRUE(page.isVisible("loginButton"));
    EXPECT_FALSE(page.isVisible("userMenuButton"));
    page.click("userCard");
    settle();
    EXPECT_FALSE(model->showUserMenu()) << "a tap on the signed-out card does nothing";
    page.screenshot(QStringLiteral("main-window-signed-out"));

    page.click("loginButton");
    settle();
    EXPECT_EQ(visibleText("fakeSheetTitle"), QStringLiteral("sign-in"));
    // A Popup is not a QQuickItem, so the sheet is read from its loader's item property instead of
    // being looked up among the page's items.
    const QObject* sheet = page.item("loginSheetLoader")->property("item").value<QObject*>();
    ASSERT_TRUE(sheet);
    // The fake sheet centres itself in the overlay and merely holds the area it was given, so this
    // checks what the window passes in, not where the fake is drawn.
    const QRectF area = sheet->property("area").toRectF();
    const QRectF detail = page.geometry("detail");
    EXPECT_GE(area.left(), page.geometry("sidebar").right()) << "clear of the sidebar";
    EXPECT_NEAR(area.left(), detail.left(), 1) << "the page's column (less the split's handle)";
    EXPECT_EQ(area.right(), detail.right());
    EXPECT_EQ(area.height(), detail.height());
}

TEST_F(ContentViewTest, TheWindowLooksTheSameUnderALightAndADarkSystemPalette)
{
    signIn();
    ASSERT_TRUE(load());
    const QImage underLight = page.screenshot(QStringLiteral("main-window-light-system"));
    EXPECT_EQ(underLight, page.screenshotUnderDarkSystemPalette(QStringLiteral("main-window-dark-system")));
    // Two equally light pictures would pass the comparison above as well, so one pixel right of
    // the 250 wide sidebar must be dark. The fake page's #2c2c2e has a lightness of 45.
    EXPECT_LT(underLight.pixelColor(600, 600).lightness(), 80) << "dark";
}
