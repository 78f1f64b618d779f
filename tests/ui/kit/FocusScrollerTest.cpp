// A settings-style page longer than its window scrolls so that the control Tab reaches is on
// screen, down the page and back up with Shift+Tab.
#include "support/pages/PageHarness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// Twelve rows of 90 need at least 1080 of height, so in a window 400 high most of them start out
// of view. Strong focus lets Tab land on each button, and the index in the name gives the tests
// row0 to row11 to expect.
const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
import Vorlin.Ui
SystemSettingsPage {
    title: "标题"
    Repeater {
        model: 12
        Button {
            objectName: "row" + index
            text: "第 " + index + " 项"
            implicitHeight: 90
            focusPolicy: Qt.StrongFocus
        }
    }
}
)";

} // namespace

TEST(FocusScroller, TheControlTabReachesIsScrolledIntoView)
{
    PageHarness page(QSize(500, 400));
    QQuickItem* root = page.loadText(kPage);
    ASSERT_TRUE(root);
    const QRectF window(QPointF(0, 0), QSizeF(500, 400));
    // The whole control has to lie inside the 500 by 400 rectangle, so a row cut off at an edge
    // fails; with nothing focused the result is false.
    const auto onScreen = [&] {
        QQuickItem* focused = page.focusedItem();
        return focused && window.contains(PageHarness::geometryIn(focused, root));
    };
    page.item("row0")->forceActiveFocus(Qt::TabFocusReason);
    page.settle();
    for (int i = 1; i < 12; ++i) {
        page.press(Qt::Key_Tab);
        ASSERT_EQ(page.focused(), QStringLiteral("row%1").arg(i));
        EXPECT_TRUE(onScreen()) << page.focused().toStdString() << " at " << PageHarness::geometryIn(page.focusedItem(), root).y();
    }
    // Focus is on row11 after the first loop, so the first step back lands on row10.
    for (int i = 10; i >= 0; --i) {
        page.press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(page.focused(), QStringLiteral("row%1").arg(i));
        EXPECT_TRUE(onScreen()) << page.focused().toStdString();
    }
}
