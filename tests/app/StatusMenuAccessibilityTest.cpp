// The status menu as a screen reader gets it. Qt offers a shown menu's rows on the accessibility
// bus through its accessible interfaces of the menu, named by their actions' texts; a popup menu
// is no child of the application in the bus's tree, so this reads those interfaces themselves.
#include "app/ShellFixture.h"

#include "app/StatusMenuBuilder.h"

#include <QAccessible>
#include <QMenu>

namespace {

// Each row below the menu as "path › name", its submenus' rows too; the rows without a name or
// with another role than a menu item's go to faults as well.
void collectRows(QAccessibleInterface& menu, const QString& path, QStringList& rows, QStringList& faults)
{
    for (int i = 0; i < menu.childCount(); ++i) {
        QAccessibleInterface* row = menu.child(i);
        if (!row || row->role() == QAccessible::Separator)
            continue;
        const QString name = row->text(QAccessible::Name);
        const QString line = path + " › " + (name.isEmpty() ? "#" + QString::number(i) : name);
        rows.append(line);
        if (name.isEmpty() || row->role() != QAccessible::MenuItem)
            faults.append(QStringLiteral("%1 (role %2)").arg(line).arg(int(row->role())));
        for (int j = 0; j < row->childCount(); ++j) {
            if (QAccessibleInterface* submenu = row->child(j))
                collectRows(*submenu, line, rows, faults);
        }
    }
}

using StatusMenuAccessibilityTest = ShellFixture;

} // namespace

TEST_F(StatusMenuAccessibilityTest, EveryRowOfTheMenuAndItsSubmenusIsANamedMenuItem)
{
    const std::unique_ptr<QMenu> menu = StatusMenuBuilder::buildStatusMenu(delegate(), *inputManager, stack().registry);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(menu.get());
    ASSERT_TRUE(root);
    QStringList rows;
    QStringList faults;
    collectRows(*root, QStringLiteral("菜单"), rows, faults);
    EXPECT_EQ(faults, QStringList());
    for (const char* row : {"菜单 › 打开主界面", "菜单 › 语音输入源 › 耳机", "菜单 › 输出语言", "菜单 › 快捷键设置 › 一般模式",
                            "菜单 › 悬浮窗位置 › 右上角", "菜单 › 退出"})
        EXPECT_TRUE(rows.contains(QString::fromUtf8(row))) << row << " in " << rows.join(", ").toStdString();
}
