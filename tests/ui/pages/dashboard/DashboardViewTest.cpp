/*
 * Loads DashboardView.qml into a PageHarness, with a recording QObject as its view model, and
 * checks the page from both sides. In one direction the tests change model properties, let the
 * page settle and read back text, visibility, enabled state and animation. In the other they click
 * buttons and compare the model's call log with the actions expected. The model must outlive the
 * page, since the page calls it on loading and again when it is destroyed.
 */
#include "achievement/AchievementService.h"
#include "support/TestEnvironment.h"
#include "support/pages/PageHarness.h"
#include "ui/pages/achievements/AchievementJourneyViewModel.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stands in for DashboardViewModel: the properties the page binds, set through setProperty, and
// the actions it calls, recorded.
class FakeDashboardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRefreshing MEMBER isRefreshing NOTIFY changed)
    Q_PROPERTY(QString summaryTitle MEMBER summaryTitle NOTIFY changed)
    Q_PROPERTY(QString summarySubtitle MEMBER summarySubtitle NOTIFY changed)
    Q_PROPERTY(QString engineSymbol MEMBER engineSymbol NOTIFY changed)
    Q_PROPERTY(QString engineDescription MEMBER engineDescription NOTIFY changed)
    Q_PROPERTY(QString engineBadgeTitle MEMBER engineBadgeTitle NOTIFY changed)
    Q_PROPERTY(QString generalHotkeyText MEMBER generalHotkeyText NOTIFY changed)
    Q_PROPERTY(QString assistantHotkeyText MEMBER assistantHotkeyText NOTIFY changed)
    Q_PROPERTY(QString practicePlaceholder MEMBER practicePlaceholder CONSTANT)
    Q_PROPERTY(bool showAchievementJourney MEMBER showAchievementJourney NOTIFY changed)
    Q_PROPERTY(QObject* journey MEMBER journey NOTIFY changed)
    Q_PROPERTY(QString connectionNotice MEMBER connectionNotice NOTIFY changed)
    Q_PROPERTY(QString configurationNotice MEMBER configurationNotice NOTIFY changed)

public:
    // The first assertions on the page repeat these initial values literally, so a changed default
    // needs the matching expectation changed too.
    bool isRefreshing = false;
    QString summaryTitle = QStringLiteral("尚未解锁");
    QString summarySubtitle = QStringLiteral("距「初声」还差 300 字");
    QString engineSymbol = QStringLiteral("cloud.fill");
    QString engineDescription = QStringLiteral("当前使用云端引擎，准确度更高并支持智能优化。");
    QString engineBadgeTitle = QStringLiteral("云端引擎");
    QString generalHotkeyText = QStringLiteral("Fn+Shift");
    QString assistantHotkeyText = QStringLiteral("Ctrl+Shift");
    QString practicePlaceholder = QStringLiteral("在这里练习，使用澜笺输入法");
    bool showAchievementJourney = false;
    // Not owned: a test points this at an object of its own, which has to live as long as the page
    // can read it.
    QObject* journey = nullptr;
    // Both notices start empty because the notice loop first expects their rows to be hidden.
    QString connectionNotice;
    QString configurationNotice;
    // Call names in the order they arrive. It is not a Q_PROPERTY, so only the C++ side reads or
    // clears it.
    QStringList calls;

    Q_INVOKABLE void setupView() { calls << QStringLiteral("setupView"); }
    Q_INVOKABLE void removeObservers() { calls << QStringLiteral("removeObservers"); }
    Q_INVOKABLE void startRefresh() { calls << QStringLiteral("startRefresh"); }
    Q_INVOKABLE void openSettings() { calls << QStringLiteral("openSettings"); }
    Q_INVOKABLE void openWebsite() { calls << QStringLiteral("openWebsite"); }
    Q_INVOKABLE void showTutorial() { calls << QStringLiteral("showTutorial"); }
    Q_INVOKABLE void presentAchievementJourney() { calls << QStringLiteral("presentAchievementJourney"); }
    Q_INVOKABLE void dismissAchievementJourney()
    {
        calls << QStringLiteral("dismissAchievementJourney");
        // Going through the property system emits changed() when the value differs. Assigning the
        // member directly would emit nothing, and a page bound to it would keep the sheet open.
        setProperty("showAchievementJourney", false);
    }

Q_SIGNALS:
    // Shared by the notifying properties, so changing one also re-evaluates bindings that read the
    // others; their values stay the same.
    void changed();
};

// The QObject* parameter makes the variant hold a plain QObject*, whatever the model's real class;
// QML finds its properties and invokables through the meta-object.
QVariantMap pageProperties(QObject* model)
{
    return {{QStringLiteral("viewModel"), QVariant::fromValue(model)}};
}

} // namespace

// The stages share one page and run in order: initial content, clicks, practice editor, notices,
// changed texts, refresh, teardown. The notices and the refresh flag are put back afterwards, but
// the new hotkey and summary texts stay.
TEST(DashboardView, ShowsTheCardsAndForwardsTheButtons)
{
    // Declared outside the inner block so that the log can still be read once the page is gone.
    FakeDashboardViewModel model;
    {
        PageHarness page(QSize(900, 900));
        ASSERT_TRUE(page.load("DashboardView.qml", pageProperties(&model)));
        // Comparing the whole list shows that loading called setupView exactly once and nothing
        // else.
        EXPECT_EQ(model.calls, QStringList{"setupView"});
        EXPECT_EQ(page.text("pageTitle"), QStringLiteral("仪表盘"));
        EXPECT_EQ(page.text("pageSubtitle"), QStringLiteral("查看账号状态、识别引擎和语音输入练习"));
        EXPECT_EQ(page.item("engineBadge")->property("title").toString(), QStringLiteral("云端引擎"));
        EXPECT_EQ(page.text("engineDescription"), QStringLiteral("当前使用云端引擎，准确度更高并支持智能优化。"));
        EXPECT_EQ(page.item("engineSymbol")->property("name").toString(), QStringLiteral("cloud.fill"));
        EXPECT_EQ(page.text("generalModeValue"), QStringLiteral("Fn+Shift"));
        EXPECT_EQ(page.text("assistantModeValue"), QStringLiteral("Ctrl+Shift"));
        EXPECT_EQ(page.text("summaryTitle"), QStringLiteral("尚未解锁"));
        EXPECT_EQ(page.text("summarySubtitle"), QStringLiteral("距「初声」还差 300 字"));
        EXPECT_TRUE(page.isVisible("practicePlaceholder"));
        EXPECT_EQ(page.text("practicePlaceholder"), QStringLiteral("在这里练习，使用澜笺输入法"));
        EXPECT_TRUE(page.isEnabled("refreshButton"));
        EXPECT_FALSE(page.item("refreshSymbol")->property("spinning").toBool());
        page.screenshot("dashboard-cloud-no-level");

        // Drops setupView, so the list compared below holds only the clicks, in click order.
        model.calls.clear();
        for (const char* button : {"tutorialButton", "refreshButton", "websiteButton", "openSettingsButton", "journeyButton"})
            page.click(QString::fromLatin1(button));
        EXPECT_EQ(model.calls, (QStringList{"showTutorial", "startRefresh", "openWebsite", "openSettings",
                                            "presentAchievementJourney"}));

        // The practice editor is a plain field: the placeholder goes with the first character.
        QQuickItem* editor = page.item("practiceEditor");
        editor->setProperty("text", QStringLiteral("你好"));
        page.settle();
        EXPECT_FALSE(page.isVisible("practicePlaceholder"));
        editor->setProperty("text", QString());
        page.settle();
        EXPECT_TRUE(page.isVisible("practicePlaceholder"));

        // Each notice shows, whole, only while there is something the user can mend.
        struct Notice {
            const char* row; // the row's name, and the property that fills it
            QString text;
            const char* screenshot;
        };
        // The configuration text is repeated three times to make it long enough to put the
        // no-truncation check to work.
        const Notice notices[] = {
            {"connectionNotice", QStringLiteral("系统时间不正确，无法验证服务器证书，请校正时间"), "dashboard-connection-notice"},
            {"configurationNotice",
             QStringLiteral("配置文件 ~/.config/vorlin/config.json 无效: 第 12 行: 缺少键（最后一项后不能有逗号）")
                 .repeated(3),
             "dashboard-configuration-notice"},
        };
        for (const Notice& notice : notices) {
            SCOPED_TRACE(notice.row);
            const QString row = QString::fromLatin1(notice.row);
            // One name serves three purposes: "connectionNotice" is the row item and the model
            // property, and "connectionNoticeText" is the item showing the message.
            const QString text = row + QStringLiteral("Text");
            EXPECT_FALSE(page.isVisible(row));
            model.setProperty(notice.row, notice.text);
            page.settle();
            EXPECT_TRUE(page.isVisible(row));
            EXPECT_EQ(page.text(text), notice.text);
            // A QML Text keeps its full string even when it is drawn elided, so matching text
            // alone would not show that the notice is whole.
            EXPECT_FALSE(page.item(text)->property("truncated").toBool());
            page.screenshot(QString::fromLatin1(notice.screenshot));
            model.setProperty(notice.row, QString());
            page.settle();
            EXPECT_FALSE(page.isVisible(row));
        }

        model.setProperty("generalHotkeyText", QStringLiteral("Left Option + Mouse Middle"));
        model.setProperty("assistantHotkeyText", QStringLiteral("Right Command"));
        model.setProperty("summaryTitle", QStringLiteral("回响"));
        model.setProperty("summarySubtitle", QStringLiteral("已达成全部声音里程碑"));
        page.settle();
        EXPECT_EQ(page.text("generalModeValue"), QStringLiteral("Left Option + Mouse Middle"));
        EXPECT_EQ(page.text("summarySubtitle"), QStringLiteral("已达成全部声音里程碑"));
        page.screenshot("dashboard-all-levels");

        // While a refresh runs the button is off and its symbol spins; afterwards it comes to rest.
        model.setProperty("isRefreshing", true);
        page.settle();
        EXPECT_FALSE(page.isEnabled("refreshButton"));
        QQuickItem* symbol = page.item("refreshSymbol");
        EXPECT_TRUE(symbol->property("spinning").toBool());
        // The rotation advances with time, so it is polled, settling the page on each try, instead
        // of being read once.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { page.settle(); return symbol->rotation() > 0; }));
        page.screenshot("dashboard-refreshing");
        model.setProperty("isRefreshing", false);
        // Needs no settle(): changed() is emitted inside setProperty, and the bindings update
        // before it returns.
        EXPECT_TRUE(page.isEnabled("refreshButton"));
        EXPECT_FALSE(symbol->property("spinning").toBool());
        // Rest means exactly 0; a symbol stopped at 360 degrees would look the same but fail here.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { page.settle(); return symbol->rotation() == 0; }));
        // Leaves the log empty, so that whatever it holds after the block came from destroying the
        // page.
        model.calls.clear();
    }
    EXPECT_EQ(model.calls, QStringList{"removeObservers"}) << "leaving the screen";
}

// Follows the sheet through a full round: absent, opened by the model's flag, then closed by a
// click that reaches the model and clears that flag.
TEST(DashboardView, HostsTheJourneySheet)
{
    // Declared before the model and the page, so it is destroyed after both. The 12000 passed here
    // yields the title 成章 expected below.
    AchievementJourneyViewModel journey(AchievementService::makeProgress(12000, {}),
                                        AchievementJourneyViewModel::Dependencies::standard());
    FakeDashboardViewModel model;
    // A plain assignment is enough, since no page is bound to the model yet.
    model.journey = &journey;
    PageHarness page(QSize(900, 760));
    ASSERT_TRUE(page.load("DashboardView.qml", pageProperties(&model)));
    // Asks for a list because the item should not exist at all while the sheet is closed.
    EXPECT_TRUE(page.items("currentTitle").isEmpty());
    model.setProperty("showAchievementJourney", true);
    page.settle();
    EXPECT_EQ(page.text("currentTitle"), QStringLiteral("成章"));
    page.screenshot("dashboard-journey-sheet");
    page.click("closeJourneyButton");
    // Uses contains because setupView is already in the log from loading.
    EXPECT_TRUE(model.calls.contains(QStringLiteral("dismissAchievementJourney")));
    page.settle();
    EXPECT_TRUE(page.items("currentTitle").isEmpty());
}

#include "DashboardViewTest.moc"
