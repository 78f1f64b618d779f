#include "util/AppIconProvider.h"
#include "platform/Workspace.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

class FakeWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    std::optional<RunningApplication> frontmost;
};

QIcon solidIcon(QSize size, QColor color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

TEST(AppIconProvider, TheResultIs18By18WhateverTheSource)
{
    FakeWorkspace workspace;
    const QIcon none;
    const QIcon tiny = solidIcon({4, 4}, Qt::red);
    const QIcon wide = solidIcon({256, 64}, Qt::red);
    for (const std::optional<QIcon>& icon : {std::optional<QIcon>(), std::optional(none), std::optional(tiny),
                                             std::optional(wide)}) {
        workspace.frontmost = icon ? std::optional(RunningApplication{.bundleIdentifier = "x", .icon = *icon})
                                   : std::nullopt;
        const QPixmap pixmap = AppIconProvider::getFrontmostAppIcon(workspace);
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(18, 18));
    }
}

TEST(AppIconProvider, TheApplicationsOwnIconIsUsed)
{
    FakeWorkspace workspace;
    workspace.frontmost = RunningApplication{.bundleIdentifier = "x", .icon = solidIcon({32, 32}, Qt::red)};
    const QImage image = AppIconProvider::getFrontmostAppIcon(workspace).toImage();
    EXPECT_EQ(image.pixelColor(9, 9), QColor(Qt::red));
}
