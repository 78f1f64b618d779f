/*
 * Loads small QML pages into a PageHarness, finds their parts by objectName and checks the
 * laid-out geometry, visibility, colours and warnings against exact numbers. The page and row
 * tests share one page text, built by kitPage, and reach into its sections through named; the
 * gallery, palette and symbol tests load QML of their own. Each test makes its own harness, and
 * where a dark scheme is checked the light readings are taken before the switch.
 */
#include "support/TestEnvironment.h"
#include "support/pages/PageHarness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// A page with one section of rows and one of a short text; `subtitle` is the subtitle line of the
// page and of the first section (none: the subtitle is absent).
QByteArray kitPage(const QString& subtitle = {}, const QString& toolbar = {})
{
    // The first placeholder stands in both the page and the "rows" section, so one subtitle line
    // reaches both, while the "short" section never gets one. An empty argument leaves a blank
    // line, which means the property is not set at all rather than set to an empty string.
    return QStringLiteral(R"(
import QtQuick
import QtQuick.Layouts
import Vorlin.Ui
SystemSettingsPage {
    title: "实时识别测试"
    %1
    %2
    SystemSettingsSection {
        objectName: "rows"
        title: "测试结果"
        %1
        SystemSettingsRow {
            objectName: "dividedRow"
            showDivider: true
            leading: Text { objectName: "longLeading"; text: "很长的说明文字".repeat(20); wrapMode: Text.Wrap; Layout.fillWidth: true }
            trailing: Text { objectName: "trailingText"; text: "耗时 --" }
        }
        SystemSettingsRow {
            objectName: "lastRow"
            leading: Text { text: "稳定句子数" }
        }
    }
    SystemSettingsSection {
        objectName: "short"
        title: "短"
        Text { objectName: "shortText"; text: "只有一行" }
    }
}
)")
        .arg(subtitle, toolbar)
        .toUtf8();
}

// Both sections carry parts with the same names, such as sectionCard, so the lookup first finds
// the section and then searches only inside it.
QQuickItem* named(PageHarness& page, const char* sectionName, const char* itemName)
{
    return page.item(QString::fromLatin1(itemName), page.item(QString::fromLatin1(sectionName)));
}

} // namespace

TEST(SettingsKitPage, ColumnIsThePageLessItsPaddingsUpTo960)
{
    struct WidthCase {
        int pageWidth;
        double columnWidth;
    };
    // The paddings take 28 on each side: 600 - 56 = 544 and 1015 - 56 = 959. At 1016 the column
    // reaches exactly 960, and at 1400 the 1344 that would be left is capped to 960. The pair 1015
    // and 1016 pins the point where the cap begins.
    for (const WidthCase c : {WidthCase{600, 544}, WidthCase{1015, 959}, WidthCase{1016, 960},
                              WidthCase{1400, 960}}) {
        SCOPED_TRACE(c.pageWidth);
        PageHarness page(QSize(c.pageWidth, 700));
        ASSERT_TRUE(page.loadText(kitPage()));
        const QRectF column = page.geometry("pageColumn");
        EXPECT_DOUBLE_EQ(column.width(), c.columnWidth);
        // Only a lower bound, because a page wider than 1016 has spare width beyond the paddings.
        EXPECT_GE(column.left(), 28);
        EXPECT_DOUBLE_EQ(column.top(), 24);
        // A card of rows stretches to the column; a card of a short text stays at its width.
        EXPECT_DOUBLE_EQ(page.geometry("sectionCard", page.item("rows")).width(), c.columnWidth);
        const QRectF shortCard = page.geometry("sectionCard", page.item("short"));
        EXPECT_DOUBLE_EQ(shortCard.left(), column.left());
        // The card is exactly as wide as its text, so a horizontal padding added to the section's
        // card would fail here.
        EXPECT_DOUBLE_EQ(shortCard.width(), named(page, "short", "shortText")->implicitWidth());
    }
}

TEST(SettingsKitPage, AbsentOrEmptySubtitleLeavesNoGap)
{
    // A property never set and one set to an empty string must look the same.
    for (const QString& subtitle : {QString(), QStringLiteral("subtitle: \"\"")}) {
        SCOPED_TRACE(subtitle.toStdString());
        PageHarness page;
        ASSERT_TRUE(page.loadText(kitPage(subtitle)));
        EXPECT_FALSE(page.isVisible("pageSubtitle"));
        // Equal heights show that the hidden subtitle takes its spacing with it; hiding the text
        // alone could still leave the gap of 6.
        EXPECT_DOUBLE_EQ(page.geometry("pageTitleBlock").height(), page.geometry("pageTitle").height());
        EXPECT_FALSE(named(page, "rows", "sectionSubtitle")->isVisible());
        EXPECT_DOUBLE_EQ(named(page, "rows", "sectionHeader")->height(),
                         named(page, "rows", "sectionTitle")->height());
    }
    PageHarness page;
    ASSERT_TRUE(page.loadText(kitPage(QStringLiteral("subtitle: \"凭证默认读取 config\""))));
    EXPECT_TRUE(page.isVisible("pageSubtitle"));
    EXPECT_DOUBLE_EQ(page.geometry("pageSubtitle").top() - page.geometry("pageTitle").bottom(), 6);
    QQuickItem* subtitle = named(page, "rows", "sectionSubtitle");
    QQuickItem* title = named(page, "rows", "sectionTitle");
    // The y values are relative to the parent, so this difference is a gap only while title and
    // subtitle share one.
    EXPECT_DOUBLE_EQ(subtitle->y() - (title->y() + title->height()), 4);
}

TEST(SettingsKitPage, TallToolbarLeavesTheTitleAtTheTop)
{
    PageHarness page;
    ASSERT_TRUE(page.loadText(kitPage(QString(),
                                      QStringLiteral("toolbar: Rectangle { objectName: \"tall\"; "
                                                     "implicitWidth: 28; implicitHeight: 90 }"))));
    // The toolbar is 90 high, so a title centred against it would start lower than 24.
    EXPECT_DOUBLE_EQ(page.geometry("pageTitle").top(), 24);
    EXPECT_DOUBLE_EQ(page.geometry("tall").top(), 24);
    EXPECT_DOUBLE_EQ(page.geometry("tall").right(), page.geometry("pageColumn").right());
    // Header then content, 20 apart.
    EXPECT_DOUBLE_EQ(page.geometry("rows").top(), 24 + 90 + 20);

    // The same page without a toolbar, for the opposite case.
    PageHarness empty;
    ASSERT_TRUE(empty.loadText(kitPage()));
    EXPECT_FALSE(empty.isVisible("pageToolbar"));
}

TEST(SettingsKitRow, InsetsDividerAndMinimumGap)
{
    PageHarness page(QSize(700, 900));
    ASSERT_TRUE(page.loadText(kitPage()));
    QQuickItem* row = page.item("dividedRow");
    const QRectF rowRect = PageHarness::geometryIn(row, page.root());
    const QRectF divider = page.geometry("rowDivider", row);
    EXPECT_TRUE(page.item("rowDivider", row)->isVisible());
    EXPECT_DOUBLE_EQ(divider.left() - rowRect.left(), 16);
    // The divider is inset by 16 on the left only and runs to the row's right edge.
    EXPECT_DOUBLE_EQ(divider.right(), rowRect.right());
    EXPECT_DOUBLE_EQ(divider.bottom(), rowRect.bottom());

    // The long leading text wraps rather than pushing the trailing part closer than 16 + 12 + 16.
    const QRectF leading = page.geometry("longLeading");
    const QRectF trailing = page.geometry("trailingText");
    EXPECT_GE(trailing.left() - leading.right(), 44);
    EXPECT_DOUBLE_EQ(leading.left() - rowRect.left(), 16);
    EXPECT_DOUBLE_EQ(rowRect.right() - trailing.right(), 16);
    // The text is 140 characters long; a height above twice the font's pixel size means it really
    // wrapped, so the gap checked above was not met by a text that simply fitted.
    EXPECT_GT(leading.height(), page.item("longLeading")->property("font").value<QFont>().pixelSize() * 2);

    // The last row has no divider, so it ends 14 below its content, at the card's bottom edge.
    QQuickItem* last = page.item("lastRow");
    EXPECT_FALSE(page.item("rowDivider", last)->isVisible());
    const QRectF lastRect = PageHarness::geometryIn(last, page.root());
    EXPECT_DOUBLE_EQ(lastRect.bottom(), page.geometry("sectionCard", page.item("rows")).bottom());
    EXPECT_DOUBLE_EQ(page.geometry("rowLine", last).bottom() + 14, lastRect.bottom());
}

TEST(SettingsKitGallery, RendersEveryPieceAndSymbol)
{
    PageHarness page(QSize(900, 1200));
    ASSERT_TRUE(page.loadUrl(QUrl::fromLocalFile(TestEnvironment::sourceDir() + "/tests/ui/kit/Gallery.qml")));
    const QImage image = page.screenshot("settings-kit-gallery");
    ASSERT_FALSE(image.isNull());

    const QList<QQuickItem*> symbols = page.items("symbolImage", page.root());
    // Without this bound the loop below would pass on an empty list.
    EXPECT_GE(symbols.size(), 60);
    for (QQuickItem* symbol : symbols) {
        EXPECT_EQ(symbol->property("status").toInt(), 1) // Image.Ready: the SVG exists and parses
            << symbol->property("source").toUrl().toString().toStdString();
    }
    EXPECT_EQ(page.item("hexSwatch")->property("color").value<QColor>(), QColor(0x7E, 0xD3, 0x21));

    // A red badge: red text on red at 0.12 over the white card.
    QQuickItem* badge = page.item("redBadge");
    EXPECT_EQ(page.item("badgeTitle", badge)->property("color").value<QColor>(), QColor(Qt::red));
    const QRectF fill = page.geometry("badgeFill", badge);
    // Sampled 4 in from the left edge at mid-height, to read the fill rather than the title. Red
    // at 0.12 over white keeps red at 255 and brings green and blue to 255 * 0.88 = 224.4; the
    // tolerance of 3 absorbs rounding.
    const QColor sample = image.pixelColor(QPoint(int(fill.left() + 4), int(fill.center().y())));
    EXPECT_NEAR(sample.red(), 255, 3);
    EXPECT_NEAR(sample.green(), 224, 3);
    EXPECT_NEAR(sample.blue(), 224, 3);

    page.click("refreshButton");
    EXPECT_EQ(page.root()->property("refreshCount").toInt(), 1);

    QMetaObject::invokeMethod(page.root(), "setDark", Q_ARG(bool, true));
    EXPECT_FALSE(page.screenshot("settings-kit-gallery-dark").isNull());
}

TEST(SettingsKitPalette, ForcedDarkSchemeRecoloursThePage)
{
    PageHarness page(QSize(400, 300));
    ASSERT_TRUE(page.loadText(R"(
import QtQuick
import QtQuick.Controls
import Vorlin.Ui
SystemSettingsPage {
    title: "标题"
    palette: SystemSettingsPalette.controls
    function setDark(dark: bool): void { SystemSettingsPalette.forceDark = dark }
    Button { objectName: "button"; text: "开始识别" }
}
)"));
    // Reads the palette anew on each call, so the same lambda gives the face before and after the
    // switch. The palette is an object in QML, hence the step through QObject.
    const auto buttonFace = [&page] {
        return page.item("button")->property("palette").value<QObject*>()->property("button").value<QColor>();
    };
    // Has to be read before setDark, as it is compared only at the end.
    const QColor lightFace = buttonFace();
    // The point is low in the 300 high window, below the title and the button, so it shows the
    // page's background.
    EXPECT_EQ(page.screenshot("settings-kit-light").pixelColor(200, 250), QColor(0xEC, 0xEC, 0xEC));
    QMetaObject::invokeMethod(page.root(), "setDark", Q_ARG(bool, true));
    EXPECT_EQ(page.screenshot("settings-kit-dark").pixelColor(200, 250), QColor(0x32, 0x32, 0x32));
    // The value is ARGB: alpha 0xd9 is 217 of 255, white at about 0.85. fromRgba keeps that alpha,
    // while the QColor constructor taking a QRgb would ignore it.
    EXPECT_EQ(page.item("pageTitle")->property("color").value<QColor>(), QColor::fromRgba(0xd9ffffff));
    // Lightness runs from 0 to 255, so 128 parts a dark face from a light one without fixing the
    // exact shade.
    EXPECT_LT(buttonFace().lightness(), 128);
    EXPECT_GT(lightFace.lightness(), 128);
}

TEST(SettingsKitSymbol, UnknownNameWarns)
{
    PageHarness page;
    // An unknown name must not stop the component from loading; it is reported as a warning
    // instead.
    ASSERT_TRUE(page.loadText("import Vorlin.Ui\nSymbol { name: \"no.such.symbol\" }\n"));
    const QStringList warnings = page.takeWarnings();
    // Exactly one, so a second message from the same load fails too, and first() below has an
    // entry to read.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains("no.such.symbol"));
}
