// The onboarding's progress bar, permission row and numbered step row.
#include "support/SteppedAnimationDriver.h"
#include "support/pages/PageHarness.h"
#include "ui/onboarding/OnboardingStep.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The three components in a column 420 wide, starting at (40, 30). The step and the bar's width
// are properties of the root, so a test can change them while the page is up. Two step rows cover
// a number of one digit and one of two.
const QByteArray kComponents = R"(
import QtQuick
import QtQuick.Layouts
import Vorlin.Ui
Rectangle {
    id: window
    color: "#202020"
    property int step: OnboardingSteps.Welcome
    property real barWidth: 400
    ColumnLayout {
        x: 40
        y: 30
        width: 420
        spacing: 20
        OnboardingProgressBar { objectName: "bar"; Layout.preferredWidth: window.barWidth; currentStep: window.step }
        PermissionItem {
            objectName: "permission"
            Layout.fillWidth: true
            icon: "lock.shield.fill"
            title: "辅助功能权限"
            description: "用于模拟键盘输入"
        }
        StepItem { objectName: "step2"; number: 2; text: "找到「澜笺输入法」并勾选" }
        StepItem { objectName: "step12"; number: 12; text: "如未找到，点击 + 号添加" }
    }
}
)";

double fillWidth(PageHarness& page)
{
    return page.geometry("progressFill").width();
}

} // namespace

// The steps divide the track into five equal shares. On 400 that is 80 for the first step, 160 for
// the second, 240 for the third, 320 for the restart step and 400 for the last.
TEST(OnboardingProgressBar, FillIsTheStepsShareAndSpringsBetweenSteps)
{
    struct Move {
        OnboardingStep from;
        double fromWidth;
        OnboardingStep to;
        double toWidth;
    };
    // One step on, a jump, and back.
    for (const Move move : {Move{OnboardingStep::Welcome, 80, OnboardingStep::Accessibility, 160},
                            Move{OnboardingStep::Microphone, 240, OnboardingStep::Complete, 400},
                            Move{OnboardingStep::Complete, 400, OnboardingStep::Restart, 320}}) {
        SCOPED_TRACE(int(move.to));
        // A new driver and page for each move, so that every case starts at rest. The driver is
        // declared first and so outlives the page it drives.
        SteppedAnimationDriver animations;
        PageHarness page(QSize(500, 300));
        // The step is passed as an initial property, so the bar is created at its first width
        // instead of moving there.
        QQuickItem* root = page.loadText(kComponents, {{QStringLiteral("step"), int(move.from)}});
        ASSERT_TRUE(root);
        EXPECT_DOUBLE_EQ(page.geometry("progressTrack").width(), 400);
        EXPECT_DOUBLE_EQ(page.geometry("progressTrack").height(), 6);
        EXPECT_DOUBLE_EQ(fillWidth(page), move.fromWidth) << "without an animation at first";
        root->setProperty("step", int(move.to));
        animations.advance(120ms);
        page.settle();
        // Taken partway, 120 ms into the move. Absolute distances are used because the last move
        // shrinks the fill while the others grow it.
        const double during = fillWidth(page);
        EXPECT_GT(std::abs(during - move.fromWidth), 1) << "the fill is on its way";
        EXPECT_GT(std::abs(move.toWidth - during), 1) << "and not there yet";
        animations.advance(2s);
        page.settle();
        // A spring only comes close to its end, so half a pixel is allowed here, where the width
        // at the start has to be exact.
        EXPECT_NEAR(fillWidth(page), move.toWidth, 0.5);
    }

    PageHarness page(QSize(500, 300));
    // The last step has the largest share, all 400, so the fill has the farthest to shrink when
    // the track loses its width.
    QQuickItem* root = page.loadText(kComponents, {{QStringLiteral("step"), int(OnboardingStep::Complete)}});
    ASSERT_TRUE(root);
    root->setProperty("barWidth", 0);
    page.settle();
    EXPECT_DOUBLE_EQ(page.geometry("progressTrack").width(), 0);
    EXPECT_DOUBLE_EQ(fillWidth(page), 0) << "no wider than a track of no width";
}

TEST(OnboardingRows, PermissionFillsItsRowAndStepsKeepTheirNumberCentred)
{
    PageHarness page(QSize(500, 300));
    ASSERT_TRUE(page.loadText(kComponents));
    EXPECT_EQ(page.text("permissionTitle"), QStringLiteral("辅助功能权限"));
    EXPECT_EQ(page.text("permissionDescription"), QStringLiteral("用于模拟键盘输入"));
    // The row is told to fill the layout, so it gets the column's full 420.
    EXPECT_DOUBLE_EQ(page.geometry("permission").width(), 420);
    const QRectF disc = page.geometry("permissionDisc");
    EXPECT_EQ(disc.size(), QSizeF(45, 45));
    EXPECT_DOUBLE_EQ(disc.left(), 40) << "content at the leading edge";
    // The row itself runs to 40 + 420 = 460, so a title that ends before 300 is neither stretched
    // nor pushed to the far side.
    EXPECT_LT(page.geometry("permissionTitle").right(), 300);

    for (const char* name : {"step2", "step12"}) {
        SCOPED_TRACE(name);
        QQuickItem* row = page.item(QString::fromLatin1(name));
        // Both step rows hold items with the same names, so the search is limited to one row. The
        // geometry is mapped to the root so that the disc and the number can be compared.
        const QRectF stepDisc = PageHarness::geometryIn(page.item("stepDisc", row), page.root());
        const QRectF number = PageHarness::geometryIn(page.item("stepNumber", row), page.root());
        EXPECT_EQ(stepDisc.size(), QSizeF(28, 28));
        EXPECT_NEAR(number.center().x(), stepDisc.center().x(), 0.5);
        EXPECT_NEAR(number.center().y(), stepDisc.center().y(), 0.5);
        // Without a fill setting the layout leaves the row at its implicit width, though the
        // column offers 420.
        EXPECT_DOUBLE_EQ(row->width(), row->implicitWidth()) << "as wide as its content";
    }
    EXPECT_EQ(page.item("stepNumber", page.item("step12"))->property("text").toString(), QStringLiteral("12"));
    page.screenshot("onboarding-components");
}
