// The kit's modal sheet over a window's content: it has the keyboard while it is open, and what
// is behind it steps back from the pointer, the keyboard and the accessibility tree, while the
// window still shows it, dimmed.
#include "support/pages/PageHarness.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Vorlin.Ui
Item {
    id: window
    property alias sheet: sheet
    property int presses: 0
    SheetBackdrop {
        anchors.fill: parent
        Rectangle {
            objectName: "behindFill"
            anchors.fill: parent
            color: "#4080c0"
        }
        Column {
            TextArea { objectName: "behindField"; Accessible.name: "背后"; width: 200; focus: true }
            Button { objectName: "behindButton"; text: "背后按钮" }
        }
    }
    Sheet {
        id: sheet
        heading: "标题"
        summary: "说明文字"
        preferredWidth: 300
        preferredHeight: 200
        contentItem: Column {
            Text { text: "说明文字" }
            Button { objectName: "firstButton"; text: "第一"; onClicked: window.presses++ }
            Button { objectName: "secondButton"; text: "第二" }
        }
    }
}
)";

// The accessible interfaces below `root`, depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0)
{
    if (!root || depth > 30)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), visit, depth + 1);
}

// A point near the window's bottom right corner, away from the sheet, in the image's pixels.
QColor corner(const QImage& image)
{
    return image.pixelColor((QPointF(580, 380) * (image.width() / 600.0)).toPoint());
}

bool showing(QAccessibleInterface* element)
{
    const QAccessible::State state = element->state();
    return !state.invisible && !state.offscreen;
}

} // namespace

TEST(Sheet, HasTheKeyboardAndTheAccessibilityTreeWhileTheContentBehindStepsBack)
{
    PageHarness page(QSize(600, 400));
    QQuickItem* root = page.loadText(kWindow);
    ASSERT_TRUE(root);
    ASSERT_EQ(page.focused(), QStringLiteral("behindField"));
    const QColor behind = corner(page.screenshot("sheet-closed"));

    QObject* sheet = root->property("sheet").value<QObject*>();
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(page.settleUntil([&] { return page.focused() == QStringLiteral("firstButton"); }))
        << "the sheet's first control has the focus: " << page.focused().toStdString();
    page.press(Qt::Key_Return);
    page.press(Qt::Key_Enter);
    EXPECT_EQ(root->property("presses").toInt(), 2) << "Return and Enter press the focused button";
    EXPECT_EQ(page.tabChain(3), (QStringList{"secondButton", "firstButton", "secondButton"})) << "Tab stays inside";
    page.type("abc");
    EXPECT_TRUE(page.item("behindField")->property("text").toString().isEmpty()) << "typing stays out of it";
    EXPECT_FALSE(page.isEnabled("behindButton"));

    int dialogs = 0;
    walk(QAccessible::queryAccessibleInterface(page.window()), [&](QAccessibleInterface* element) {
        const QString name = element->text(QAccessible::Name);
        if (element->role() == QAccessible::Dialog && showing(element)) {
            ++dialogs;
            EXPECT_EQ(name, QStringLiteral("标题"));
            EXPECT_EQ(element->text(QAccessible::Description), QStringLiteral("说明文字"));
        }
        if (name == QStringLiteral("背后") || name == QStringLiteral("背后按钮")) {
            EXPECT_FALSE(showing(element)) << name.toStdString() << " shows behind the sheet";
        }
    });
    EXPECT_EQ(dialogs, 1);

    // The window still shows what is behind, dimmed under the scrim.
    const QColor dimmed = corner(page.screenshot("sheet-open"));
    EXPECT_LT(dimmed.blue(), behind.blue() * 0.6);
    EXPECT_GT(dimmed.blue(), behind.blue() * 0.25) << "the content's picture, not an empty window";
    EXPECT_GT(dimmed.blue(), dimmed.red()) << "its colours";

    page.press(Qt::Key_Escape);
    ASSERT_TRUE(page.settleUntil([&] { return page.isEnabled("behindButton"); }));
    EXPECT_EQ(page.geometry("behindButton").x(), 0);
    EXPECT_EQ(corner(page.screenshot("sheet-closed-again")), behind);
}

// A sheet never takes more than its window (less a margin), however large it would rather be,
// and keeps to the area it is given while it fits there.
TEST(Sheet, FitsItsWindowAndPrefersItsArea)
{
    PageHarness page(QSize(600, 400));
    QQuickItem* root = page.loadText(kWindow);
    ASSERT_TRUE(root);
    QObject* sheet = root->property("sheet").value<QObject*>();
    sheet->setProperty("preferredWidth", 900);
    sheet->setProperty("preferredHeight", 700);
    QMetaObject::invokeMethod(sheet, "open");
    page.settle();
    EXPECT_EQ(sheet->property("width").toReal(), 600 - 32);
    EXPECT_EQ(sheet->property("height").toReal(), 400 - 32);

    sheet->setProperty("preferredWidth", 200);
    sheet->setProperty("preferredHeight", 100);
    sheet->setProperty("area", QRectF(300, 0, 300, 400));
    page.settle();
    EXPECT_EQ(sheet->property("x").toReal(), 350) << "the middle of its area";
    sheet->setProperty("area", QRectF(450, 0, 150, 400));
    page.settle();
    EXPECT_EQ(sheet->property("x").toReal(), 200) << "too narrow there: the middle of the window";
}
