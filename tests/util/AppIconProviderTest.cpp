/*
 * Checks the small icon that AppIconProvider makes for the frontmost application, and the lines it
 * prints on the way. Each test puts a made-up application, or none, into a FakeWorkspace and hands
 * that to getFrontmostAppIcon(). Source icons are filled with one colour, so a single pixel of the
 * result tells whether the application's icon or the generic one was drawn.
 */
#include "util/AppIconProvider.h"
#include "support/FakeWorkspace.h"
#include "support/Images.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

QIcon solidIcon(QSize size, QColor color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

// 18 by 18 whatever the source, and never blank: without an icon of its own the application
// gets the theme's generic one.
TEST(AppIconProvider, TheResultIs18By18AndShowsSomethingWhateverTheSource)
{
    FakeWorkspace workspace;
    const QIcon none;
    const QIcon tiny = solidIcon({4, 4}, Qt::red);
    const QIcon wide = solidIcon({256, 64}, Qt::red);
    // In turn: no frontmost application, an application with a null icon, an icon smaller than the
    // result, and one four times as wide as it is high.
    for (const std::optional<QIcon>& icon : {std::optional<QIcon>(), std::optional(none), std::optional(tiny),
                                             std::optional(wide)}) {
        workspace.frontmost = icon ? std::optional(RunningApplication{.bundleIdentifier = "x", .icon = *icon})
                                   : std::nullopt;
        const QPixmap pixmap = AppIconProvider::getFrontmostAppIcon(workspace);
        // The size is compared in device-independent units, so it holds on a scaled display as
        // well, where the pixmap has more pixels than 18 by 18.
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(18, 18));
        const QImage image = pixmap.toImage();
        // The bound is 324 / 4 = 81 pixels. A 4 by 4 icon left at its own size would show 16 and
        // fail.
        EXPECT_GT(visiblePixels(image), 18 * 18 / 4);
        if (icon && !icon->isNull()) {
            // The middle is taken from the image's real pixel size. It has to be red even for the
            // wide icon, which may leave bands above and below.
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::red));
        }
    }
}

TEST(AppIconProvider, TheApplicationsOwnIconIsUsed)
{
    FakeWorkspace workspace;
    workspace.frontmost = RunningApplication{.bundleIdentifier = "x", .icon = solidIcon({32, 32}, Qt::red)};
    const QImage image = AppIconProvider::getFrontmostAppIcon(workspace).toImage();
    EXPECT_EQ(image.pixelColor(9, 9), QColor(Qt::red));
}

TEST(AppIconProvider, TracesGoToStandardOutput)
{
    struct Case {
        std::optional<RunningApplication> frontmost;
        QStringList lines;
    };
    // The last application has neither name nor icon, so it gives two lines in this order: a
    // placeholder for the name, then the note about the default icon.
    const Case cases[] = {
        {std::nullopt, {"AppIconProvider: 无法获取当前焦点应用"}},
        {RunningApplication{.bundleIdentifier = "x", .localizedName = "编辑器", .icon = solidIcon({8, 8}, Qt::red)},
         {"AppIconProvider: 当前焦点应用: 编辑器"}},
        {RunningApplication{.bundleIdentifier = "x"},
         {"AppIconProvider: 当前焦点应用: 未知", "AppIconProvider: 无法获取应用图标，使用默认图标"}},
    };
    for (const Case& c : cases) {
        FakeWorkspace workspace;
        workspace.frontmost = c.frontmost;
        ::testing::internal::CaptureStdout();
        AppIconProvider::getFrontmostAppIcon(workspace);
        const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
        // The whole output is compared, so an additional line or a missing final line break fails
        // too.
        EXPECT_EQ(printed, c.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
}
