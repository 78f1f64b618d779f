/*
 * Checks the text a user shares for a reached level and the mail link that carries it. shareText
 * builds the text from the level, the total and the day and ends it with the configured web
 * address; MailUrl then encodes it as the body of a mail link. The fixture's web site controls
 * that address.
 */
#include "achievement/AchievementShareService.h"
#include "support/ConfiguredWebSite.h"
#include "ui/pages/achievements/AchievementSharePicker.h"
#include "util/MailUrl.h"

#include <gtest/gtest.h>

namespace {

class AchievementShareTest : public ::testing::Test {
protected:
    // Made without a time zone, so it is local time and the date line does not depend on where the
    // test runs.
    static QDateTime dayOfSharing() { return QDateTime(QDate(2026, 12, 14), QTime(9, 30)); }

    ConfiguredWebSite webSite;
};

} // namespace

TEST_F(AchievementShareTest, TheTextOfAReachedLevel)
{
    EXPECT_EQ(AchievementShareService::shareText(AchievementLevel::Page, 3500, dayOfSharing()),
              QStringLiteral("我在 澜笺输入法 达成了「成页」\n"
                             "累计把 3,500 字从语言变成了文字\n"
                             "\n"
                             "你的表达，开始成页。\n"
                             "约等于 5 页 A4 文稿，预计少打字约 16 分钟。\n"
                             "达成日期：2026-12-14\n"
                             "\n"
                             "https://vorlin.app/"));

    const QString echo = AchievementShareService::shareText(AchievementLevel::Echo, 1000000, dayOfSharing());
    EXPECT_TRUE(echo.startsWith(QStringLiteral("我在 澜笺输入法 达成了「回响」\n累计把 1,000,000 字")));
    EXPECT_TRUE(echo.contains(QStringLiteral("\n\n你的表达，已经留下足够长久的回响。\n")));

    // The values fit 700 words a page and 220 words a minute, both rounded up and at least 1: 701
    // words are 2 pages, and 701 / 220 = 3.19 gives 4 minutes.
    const std::tuple<quint64, int, int> counts[] = {{0, 1, 1}, {1, 1, 1}, {700, 1, 4}, {701, 2, 4}, {1000000, 1429, 4546}};
    for (const auto& [total, pages, minutes] : counts) {
        const QStringList lines = AchievementShareService::shareText(AchievementLevel::FirstVoice, total, dayOfSharing())
                                      .split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(4), QStringLiteral("约等于 %1 页 A4 文稿，预计少打字约 %2 分钟。").arg(pages).arg(minutes))
            << total;
    }
}

TEST_F(AchievementShareTest, TheMailCarriesTheWholeTextAsItsBody)
{
    webSite.set(QStringLiteral("https://vorlin.app/?a=1&cc=x@example.com#top"));
    // The added characters include ones with a meaning in a link; unencoded, an & would end the
    // body and start another field such as cc.
    const QString text = AchievementShareService::shareText(AchievementLevel::Page, 3500, dayOfSharing()) + "?&#% +\r\n=";
    const QByteArray expected =
        "mailto:?body=%E6%88%91%E5%9C%A8%20%E6%BE%9C%E7%AC%BA%E8%BE%93%E5%85%A5%E6%B3%95%20%E8%BE%BE%E6%88%90%E4%BA%86"
        "%E3%80%8C%E6%88%90%E9%A1%B5%E3%80%8D%0D%0A";
    const QByteArray ending = "%0D%0Ahttps%3A%2F%2Fvorlin.app%2F%3Fa%3D1%26cc%3Dx%40example.com%23top%3F%26%23%25%20%2B%0D%0A%3D";

    // No window has the focus here: the mail opens at once.
    bool pickerShown = false;
    int mails = 0;
    AchievementSharePicker::presentSharePicker([&] { pickerShown = true; }, [&] { ++mails; });
    EXPECT_FALSE(pickerShown);
    EXPECT_EQ(mails, 1);
    const QByteArray url = MailUrl::withBody(text).toEncoded();
    EXPECT_TRUE(url.startsWith(expected)) << url.toStdString();
    EXPECT_TRUE(url.endsWith(ending)) << url.toStdString();
    // The first 13 characters are the link's start up to body=. CRLF is folded to LF before the
    // replacement, or a break that is already CRLF would become CR CR LF.
    EXPECT_EQ(QUrl::fromPercentEncoding(url.mid(13)), QString(text).replace("\r\n", "\n").replace("\n", "\r\n"));
}
