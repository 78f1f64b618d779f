/*
 * Asks the workspace for the frontmost application and brings its icon to one fixed size, so the
 * overlay does not depend on the sizes an application offers. A missing application and a missing
 * icon both lead to the generic icon.
 */
#include "AppIconProvider.h"

#include "platform/system/ThemeIcon.h"
#include "platform/x11/Workspace.h"
#include "util/Console.h"

namespace {

// Exactly IconSize by IconSize, whatever sizes the icon offers; transparent when it has none.
QPixmap sized(const QIcon& icon)
{
    const QSize size(AppIconProvider::IconSize, AppIconProvider::IconSize);
    QPixmap pixmap = icon.pixmap(size);
    if (pixmap.isNull()) {
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
    }
    // QIcon may return less than asked for, so a 16 by 16 icon is stretched to 18. The comparison
    // uses device independent pixels: at a ratio of 2, 36 pixels already measure 18.
    if (pixmap.deviceIndependentSize().toSize() != size)
        pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

} // namespace

QPixmap AppIconProvider::getFrontmostAppIcon()
{
    return getFrontmostAppIcon(Workspace::shared());
}

QPixmap AppIconProvider::getFrontmostAppIcon(Workspace& workspace)
{
    const std::optional<RunningApplication> application = workspace.frontmostApplication();
    if (!application) {
        Console::printLine(QStringLiteral("AppIconProvider: 无法获取当前焦点应用"));
        return sized(ThemeIcon::genericApplication());
    }
    // The substitute name serves the trace only.
    const QString name = application->localizedName.isEmpty() ? QStringLiteral("未知") : application->localizedName;
    Console::printLine(QStringLiteral("AppIconProvider: 当前焦点应用: ") + name);
    if (application->icon.isNull()) {
        Console::printLine(QStringLiteral("AppIconProvider: 无法获取应用图标，使用默认图标"));
        return sized(ThemeIcon::genericApplication());
    }
    return sized(application->icon);
}
