/*
 * Shows the achievement journey sheet inside a small QML host and checks its texts, its timeline
 * rows and its share menu. A test builds progress with AchievementService::makeProgress from a
 * word total and stored records, wraps it in a view model and loads the host with that model. The
 * total decides the current level and what is missing to the next one, while a record can mark a
 * row as reached on its own. The clock, the pasteboard and the opening of links are injected
 * through the fixture, so the share text has a fixed date and a missing mail program can be
 * played.
 */
#include "achievement/AchievementService.h"
#include "achievement/AchievementShareService.h"
#include "platform/x11/Pasteboard.h"
#include "support/ConfiguredWebSite.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"
#include "support/pages/PageHarness.h"
#include "ui/pages/achievements/AchievementJourneyViewModel.h"
#include "util/MailUrl.h"

#include <QQuickItem>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using L = AchievementLevel;

// The sheet in a host item, as the dashboard holds it; dismissals counted.
const QByteArray kHost = R"(
import QtQuick
import Vorlin.Ui
Item {
    id: host
    required property QtObject model
    property int dismissals: 0
    AchievementJourneyView {
        viewModel: host.model
        visible: true
        onDismissRequested: host.dismissals++
    }
}
)";

// Keeps the texts given; the journey only ever sets one.
class FakePasteboard : public Pasteboard {
public:
    Snapshot snapshot() override { return {}; }
    // With nothing stored the index is -1, for which value() returns an empty string, so the
    // optional is filled even then.
    std::optional<QString> string(std::chrono::milliseconds) override { return texts.value(texts.size() - 1); }
    bool setString(const QString& text) override
    {
        // Appends instead of replacing, so a test can tell one copy from two.
        texts.append(text);
        return true;
    }
    bool clear() override { return true; }
    bool restore(const Snapshot&) override { return true; }
    Activity activity() override { return {}; }
    Activity waitForActivity(const Activity& seen, Clock::time_point) override { return seen; }
    QStringList texts;
};

// Holds what the injected functions refer to. Models and pages are locals of the tests, so they
// are gone before the fixture's members are.
class JourneyTest : public ::testing::Test {
protected:
    AchievementJourneyViewModel::Dependencies dependencies()
    {
        // The lambdas read the fixture at the time of the call, so changing mailOpens halfway
        // through a test takes effect on the next share.
        return {
            .now = [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); },
            .pasteboard = [this]() -> Pasteboard& { return pasteboard; },
            .openUrl = [this](const QUrl& url) { return mailOpens && QDesktopServices::openUrl(url); },
        };
    }

    // Puts the given levels on one day, at noon, each with 12,000 words; the tests look at the
    // level and the date.
    static QList<AchievementUnlockRecord> records(const QList<L>& levels, const QDate& day)
    {
        QList<AchievementUnlockRecord> list;
        for (L level : levels)
            list.append({.level = level, .unlockedAt = UnlockMoment::fromDateTime(QDateTime(day, QTime(12, 0))), .totalWords = 12000});
        return list;
    }

    // The key has to match the host's required property "model", without which the host cannot be
    // created.
    static QVariantMap hostProperties(QObject* model) { return {{QStringLiteral("model"), QVariant::fromValue(model)}}; }

    FakePasteboard pasteboard;
    // When false, openUrl reports failure without reaching QDesktopServices, which stands for a
    // system without a mail program.
    bool mailOpens = true;
    ConfiguredWebSite webSite;
};

QStringList rowTexts(PageHarness& page, const QString& level)
{
    // The child items have the same names in each row, so they are looked up within the row that
    // belongs to the level.
    QQuickItem* row = page.item(QStringLiteral("timelineRow_") + level);
    return {page.item(QStringLiteral("timelineDate"), row)->property("text").toString(),
            page.item(QStringLiteral("timelineThreshold"), row)->property("text").toString(),
            page.item(QStringLiteral("timelineDot"), row)->property("color").value<QColor>().name(QColor::HexArgb)};
}

// Written as alpha, red, green, blue. Green is opaque; grey is white at 0x29 of 0xff, about 16
// percent.
const QString kGreen = QStringLiteral("#ff7ed321");
const QString kGrey = QStringLiteral("#29ffffff");

} // namespace

TEST_F(JourneyTest, NoLevelYet)
{
    AchievementJourneyViewModel model(AchievementService::makeProgress(120, {}), dependencies());
    PageHarness page(QSize(700, 760));
    ASSERT_TRUE(page.loadText(kHost, hostProperties(&model)));
    EXPECT_EQ(page.text("currentTitle"), QStringLiteral("尚未解锁"));
    EXPECT_EQ(page.text("totalText"), QStringLiteral("累计转写 120 字"));
    // The first level needs 300 words: 300 - 120 = 180.
    EXPECT_EQ(page.text("nextLevelText"), QStringLiteral("距离「初声」还差 180 字"));
    EXPECT_FALSE(page.isEnabled("shareButton"));
    EXPECT_FALSE(page.isVisible("currentMilestoneText"));
    for (const char* level : {"firstVoice", "sentence", "page", "chapter", "volume", "scroll", "book", "echo"})
        EXPECT_EQ(rowTexts(page, QString::fromLatin1(level)).value(0), QStringLiteral("未达成")) << level;
    EXPECT_EQ(rowTexts(page, "echo"), (QStringList{"未达成", "阈值：1,000,000 字", kGrey}));
    page.screenshot("journey-no-level");
    // Without a level sharing does nothing.
    model.share();
    // Both outcomes are fine: the menu item was not created, or it exists and is hidden.
    EXPECT_TRUE(page.items("copyShareItem").isEmpty() || !page.isVisible("copyShareItem"));
}

TEST_F(JourneyTest, FourLevelsReached)
{
    const auto stored = records({L::FirstVoice, L::Sentence, L::Page, L::Chapter}, QDate(2026, 3, 5));
    AchievementJourneyViewModel model(AchievementService::makeProgress(12000, stored), dependencies());
    PageHarness page(QSize(700, 760));
    ASSERT_TRUE(page.loadText(kHost, hostProperties(&model)));
    EXPECT_EQ(page.text("currentTitle"), QStringLiteral("成章"));
    EXPECT_EQ(page.text("totalText"), QStringLiteral("累计转写 12,000 字"));
    // Progress is not counted from zero: 12,000 of the next level's 30,000 would be 0.4.
    EXPECT_DOUBLE_EQ(page.item("journeyProgress")->property("value").toDouble(), 0.1);
    // 30,000 - 12,000 = 18,000.
    EXPECT_EQ(page.text("nextLevelText"), QStringLiteral("距离「成册」还差 18,000 字"));
    EXPECT_TRUE(page.isEnabled("shareButton"));
    EXPECT_EQ(page.text("currentMilestoneText"), QStringLiteral("很多次没有被打断的想法，已经沉淀成章。"));
    // The date comes from the stored record, and the green dot marks the row as reached.
    EXPECT_EQ(rowTexts(page, "page"), (QStringList{"2026-03-05", "阈值：3,000 字", kGreen}));
    EXPECT_EQ(rowTexts(page, "volume"), (QStringList{"未达成", "阈值：30,000 字", kGrey}));
    page.screenshot("journey-four-levels");
}

TEST_F(JourneyTest, ARecordAboveTheCurrentLevelShowsAsReached)
{
    // Scroll needs 100,000 words but has a record, while the total of 12,000 stands at Chapter.
    // Volume, between the two, has no record and stays unreached.
    const auto stored = records({L::FirstVoice, L::Sentence, L::Page, L::Chapter, L::Scroll}, QDate(2026, 4, 1));
    AchievementJourneyViewModel above(AchievementService::makeProgress(12000, stored), dependencies());
    PageHarness page(QSize(700, 760));
    ASSERT_TRUE(page.loadText(kHost, hostProperties(&above)));
    EXPECT_EQ(page.text("currentTitle"), QStringLiteral("成章"));
    EXPECT_EQ(rowTexts(page, "scroll"), (QStringList{"2026-04-01", "阈值：100,000 字", kGreen}));
    EXPECT_EQ(rowTexts(page, "volume").value(0), QStringLiteral("未达成"));
    page.screenshot("journey-record-above-level");
}

TEST_F(JourneyTest, EchoAndTheShareChoices)
{
    // The total alone makes Echo the current level; the one record given is dated 1 December.
    AchievementJourneyViewModel model(AchievementService::makeProgress(1000000, records({L::Echo}, QDate(2026, 12, 1))),
                                      dependencies());
    PageHarness page(QSize(700, 760));
    QQuickItem* host = page.loadText(kHost, hostProperties(&model));
    ASSERT_TRUE(host);
    EXPECT_EQ(page.text("currentTitle"), QStringLiteral("回响"));
    EXPECT_EQ(page.text("nextLevelText"), QStringLiteral("你已经完成全部声音里程碑。"));
    EXPECT_DOUBLE_EQ(page.item("journeyProgress")->property("value").toDouble(), 1.0);
    page.screenshot("journey-echo");

    // With the window focused the button offers the two choices.
    page.window()->requestActivate();
    // The click on the share button waits until the window has the focus.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QGuiApplication::focusWindow() == page.window(); }));
    page.click("shareButton");
    ASSERT_TRUE(page.isVisible("copyShareItem"));
    page.screenshot("journey-share-menu");
    page.click("copyShareItem");
    // The date in the text is the injected clock's 14 December, not the record's 1 December.
    const QString text = QStringLiteral("我在 澜笺输入法 达成了「回响」\n累计把 1,000,000 字从语言变成了文字\n\n"
                                        "你的表达，已经留下足够长久的回响。\n约等于 1429 页 A4 文稿，预计少打字约 4546 分钟。\n"
                                        "达成日期：2026-12-14\n\nhttps://vorlin.app/");
    EXPECT_EQ(pasteboard.texts, QStringList{text});

    // Takes the mailto links opened from here on, so no mail program starts and the link can be
    // compared.
    UrlCatcher mail(QStringLiteral("mailto"));
    page.click("shareButton");
    ASSERT_TRUE(page.isVisible("mailShareItem"));
    page.click("mailShareItem");
    ASSERT_EQ(mail.opened.size(), 1);
    EXPECT_EQ(mail.opened[0], MailUrl::withBody(text));
    EXPECT_TRUE(page.items("alertTitle").isEmpty());

    // No mail program: the text goes to the clipboard, and the sheet says so.
    pasteboard.texts.clear();
    // The share that follows must fall back to the pasteboard, with the same text as the copy
    // choice.
    mailOpens = false;
    page.click("shareButton");
    ASSERT_TRUE(page.isVisible("mailShareItem"));
    page.click("mailShareItem");
    EXPECT_EQ(pasteboard.texts, QStringList{text});
    page.settle();
    EXPECT_EQ(page.text("alertTitle"), QStringLiteral("无法打开邮件"));
    EXPECT_EQ(page.text("alertMessage"), QStringLiteral("文本已复制到剪贴板，可粘贴到邮件中。"));
    page.screenshot("journey-mail-unavailable");
    page.click("mailUnavailableOk");
    page.settle();
    // Confirming the notice removes it, so the sheet can be used and closed again.
    EXPECT_TRUE(page.items("alertTitle").isEmpty());

    page.click("closeJourneyButton");
    // The sheet asks to be dismissed and leaves the closing to its host, which counts one request.
    EXPECT_EQ(host->property("dismissals").toInt(), 1);
}
