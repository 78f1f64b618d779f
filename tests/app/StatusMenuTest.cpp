// The status menu as built, and what its rows do through the delegate.
#include "app/ShellFixture.h"

#include "app/StatusMenuBuilder.h"

#include <QAction>
#include <QMenu>

using namespace std::chrono_literals;

namespace {

// "title" for a row, "✓title" when checked, "(title)" when disabled, "—" for a separator,
// "title ▸" for a submenu.
QStringList rows(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.append("—");
            continue;
        }
        QString line = action->text();
        // The marks go on from the inside out: check mark, then brackets, then arrow. A row that
        // is both checked and disabled reads "(✓title)", and a disabled one with a submenu
        // "(title) ▸".
        if (action->isChecked())
            line.prepend("✓");
        if (!action->isEnabled())
            line = "(" + line + ")";
        if (action->menu())
            line += " ▸";
        lines.append(line);
    }
    return lines;
}

// Looks only at the menu's own rows and compares the plain action text, without the marks rows()
// adds. Null means either that no row has the title or that the row opens no submenu. The tests
// dereference the result at once, so the title has to match exactly.
QMenu* submenu(const QMenu& menu, const QString& title)
{
    for (const QAction* action : menu.actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Does not descend: a row inside a submenu is reached by calling submenu() first. Null when no row
// has the title.
QAction* row(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

class StatusMenuTest : public ShellFixture {
protected:
    // A menu of the test's own, independent of the coordinator and its status item. It shows the
    // settings as they are at the call; later changes need another build.
    std::unique_ptr<QMenu> build() { return StatusMenuBuilder::buildStatusMenu(delegate(), *inputManager, stack().registry); }
    // The coordinator's menu, so setupMenuBar() must have run with a delegate. The reference is
    // good only until the next rebuild, and a triggered choice causes one; ask again after each
    // trigger.
    QMenu& current() { return *coordinator().currentStatusMenu(); }
    QMenu& hotkeys() { return *submenu(*submenu(current(), "快捷键设置"), "一般模式"); }
};

} // namespace

TEST_F(StatusMenuTest, TheRowsMirrorTheSettingsAndDevices)
{
    // The middle button is no entry among the keys. Stored as the hot key it shows as two check
    // marks: Fn+Shift as the key, and the separate row for the mouse button.
    settings().setString("/vorlin/hotkey/start", "mouse_middle");
    settings().setString("/vorlin/floating_window/position", "top_right");
    settings().setString("/vorlin/output/language", "ja");
    inputManager->selectDevice(inputManager->availableDevices().value(1));
    const std::unique_ptr<QMenu> menu = build();

    EXPECT_EQ(rows(*menu), (QStringList{"打开主界面", "语音输入源 ▸", "—", "输出语言 ▸", "快捷键设置 ▸", "悬浮窗位置 ▸", "—", "退出"}));
    EXPECT_EQ(rows(*submenu(*menu, "语音输入源")), (QStringList{"内置麦克风 (内置) (默认)", "✓耳机"}));
    // The row carries the device's id, not its title; the id is what selects the device.
    EXPECT_EQ(submenu(*menu, "语音输入源")->actions().value(1)->data(), QVariant("alsa_input.usb.headset"));
    EXPECT_EQ(rows(*submenu(*menu, "输出语言")), (QStringList{"不翻译", "—", "英语", "中文", "✓日语", "韩语"}));
    QMenu* general = submenu(*submenu(*menu, "快捷键设置"), "一般模式");
    EXPECT_EQ(rows(*submenu(*menu, "快捷键设置")), QStringList{"一般模式 ▸"});
    EXPECT_EQ(rows(*general), (QStringList{"Fn", "✓Fn+Shift", "Ctrl+Shift", "Left Alt", "Right Super", "Left Control",
                                           "Right Control", "—", "✓同时支持鼠标中键"}));
    EXPECT_EQ(rows(*submenu(*menu, "悬浮窗位置")), (QStringList{"左上角", "上中", "✓右上角", "左下角", "下中", "右下角"}));
    EXPECT_EQ(row(*menu, "退出")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    int withShortcut = 0;
    // Counts over the whole tree, submenus included: the shortcut of the quit row is the only one.
    for (const QAction* action : menu->findChildren<QAction*>())
        withShortcut += action->shortcut().isEmpty() ? 0 : 1;
    EXPECT_EQ(withShortcut, 1);
    EXPECT_FALSE(row(*menu, "打开主界面")->icon().isNull());
    EXPECT_TRUE(row(*general, "Fn")->icon().isNull()) << "no drawing for the symbol: no image";

    // Values that match no row: an unknown position, an unknown key, and "TRUE", which is not the
    // "true" the mouse row looks for. No row is checked in place of them.
    settings().setString("/vorlin/floating_window/position", "middle");
    settings().setString("/vorlin/hotkey/start", "hyper");
    settings().setString("/vorlin/hotkey/general_mouse_middle_trigger", "TRUE");
    // The source list, the manager's own list and the selection are all cleared, so no device is
    // left from any of them. The submenu then holds a single placeholder row instead of being
    // empty.
    devices->sources.clear();
    inputManager->setAvailableDevices({});
    inputManager->setSelectedDevice(std::nullopt);
    const std::unique_ptr<QMenu> bare = build();
    EXPECT_EQ(rows(*submenu(*bare, "语音输入源")), QStringList{"(未检测到可用输入设备)"});
    EXPECT_EQ(rows(*submenu(*bare, "悬浮窗位置")).filter("✓"), QStringList());
    EXPECT_EQ(rows(*submenu(*submenu(*bare, "快捷键设置"), "一般模式")).filter("✓"), QStringList());
}

TEST_F(StatusMenuTest, WithoutAReadableFnItsKeysAreDisabledAndTheKeyInEffectIsChecked)
{
    monitor.functionKeyAvailable = false;
    // The outer plain brackets are the mark rows() gives a disabled row; the full-width ones
    // belong to the title, which tells the user the reason.
    const QString fnRow = "(Fn（读不到 Fn 键，需要加入 input 用户组并重新登录）)";
    const QString fnShiftRow = "(Fn+Shift（读不到 Fn 键，需要加入 input 用户组并重新登录）)";
    // Nothing stored and a stored key that needs Fn end alike: Right Control is in effect and
    // checked. The setting itself is left alone, absent in the first pass and "fn_shift" in the
    // second.
    for (const std::optional<QString>& stored : {std::optional<QString>(), std::optional<QString>("fn_shift")}) {
        settings().set("/vorlin/hotkey/start", stored ? std::optional<SettingsStore::Value>(*stored) : std::nullopt);
        const std::unique_ptr<QMenu> menu = build();
        EXPECT_EQ(rows(*submenu(*submenu(*menu, "快捷键设置"), "一般模式")),
                  (QStringList{fnRow, fnShiftRow, "Ctrl+Shift", "Left Alt", "Right Super", "Left Control", "✓Right Control",
                               "—", "同时支持鼠标中键"}));
        EXPECT_EQ(settings().string("/vorlin/hotkey/start"), stored) << "nothing is stored for the key in effect";
    }
    monitor.functionKeyAvailable = true;
    // The "fn_shift" left by the loop's last pass counts again as soon as Fn can be read. This
    // works only because the fallback was never written to the settings.
    EXPECT_EQ(rows(*submenu(*submenu(*build(), "快捷键设置"), "一般模式")).filter("✓"), QStringList{"✓Fn+Shift"});
}

TEST_F(StatusMenuTest, EachChoiceIsStoredAppliedAndFollowedByAFreshMenu)
{
    coordinator().setupMenuBar(&delegate());
    ASSERT_NE(coordinator().currentStatusMenu(), nullptr);
    ASSERT_NE(coordinator().statusItem(), nullptr);
    // The item must hold the very menu the coordinator reports, or the host would show an outdated
    // one.
    EXPECT_EQ(coordinator().statusItem()->menu(), coordinator().currentStatusMenu());

    const QMenu* before = &current();
    row(*submenu(current(), "输出语言"), "英语")->trigger();
    EXPECT_EQ(settings().string("/vorlin/output/language"), "en");
    // A choice replaces the menu object rather than updating it, so every step below starts from
    // current() again.
    EXPECT_NE(&current(), before);
    EXPECT_EQ(rows(*submenu(current(), "输出语言")).filter("✓"), QStringList{"✓英语"});

    row(*submenu(current(), "悬浮窗位置"), "左下角")->trigger();
    EXPECT_EQ(settings().string("/vorlin/floating_window/position"), "bottom_left");
    EXPECT_EQ(overlay.calls("setPosition"), QStringList{"setPosition bottom_left"});

    row(hotkeys(), "Right Control")->trigger();
    EXPECT_EQ(settings().string("/vorlin/hotkey/start"), "right_control");
    EXPECT_EQ(stack().registry.shortcuts().size(), 2) << "withdrawn, then the general and the assistant key";
    EXPECT_EQ(rows(hotkeys()).filter("✓"), QStringList{"✓Right Control"});
    row(hotkeys(), "Right Control")->trigger(); // the current one: registered again all the same
    // Still two, not four: the earlier registrations are withdrawn even when the key does not
    // change.
    EXPECT_EQ(stack().registry.shortcuts().size(), 2);

    // A switch beside the keys, not one of them: its check mark joins that of the chosen key. Each
    // trigger stores the opposite value and starts or stops the mouse monitor with it.
    row(hotkeys(), "同时支持鼠标中键")->trigger();
    EXPECT_EQ(settings().string("/vorlin/hotkey/general_mouse_middle_trigger"), "true");
    EXPECT_TRUE(stack().mouse.isMonitoring());
    EXPECT_EQ(rows(hotkeys()).filter("✓"), (QStringList{"✓Right Control", "✓同时支持鼠标中键"}));
    row(hotkeys(), "同时支持鼠标中键")->trigger();
    EXPECT_EQ(settings().string("/vorlin/hotkey/general_mouse_middle_trigger"), "false");
    EXPECT_FALSE(stack().mouse.isMonitoring());

    row(*submenu(current(), "语音输入源"), "耳机")->trigger();
    EXPECT_EQ(inputManager->selectedDevice()->id, "alsa_input.usb.headset");
    EXPECT_EQ(rows(*submenu(current(), "语音输入源")).filter("✓"), QStringList{"✓耳机"});

    row(current(), "退出")->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(StatusMenuTest, ADeviceGoneSinceTheMenuWasBuiltKeepsTheChoice)
{
    coordinator().setupMenuBar(&delegate());
    const QString before = inputManager->selectedDevice()->id;
    // Taken while the device is still listed. The list then shrinks without a notification, so the
    // menu on screen is out of date when the row is triggered.
    QAction* headset = row(*submenu(current(), "语音输入源"), "耳机");
    devices->sources.removeLast();
    headset->trigger();
    EXPECT_EQ(inputManager->selectedDevice()->id, before);
    EXPECT_TRUE(log().contains("目标音频输入设备不存在或已断开: alsa_input.usb.headset"));
    // The refused choice still leads to a fresh menu, in which the missing device no longer has a
    // row.
    EXPECT_EQ(rows(*submenu(current(), "语音输入源")), QStringList{"✓内置麦克风 (内置) (默认)"});
}

TEST_F(StatusMenuTest, AChangeOfTheDeviceListRebuildsTheMenu)
{
    coordinator().setupMenuBar(&delegate());
    AppDelegate::setApplication(&delegate());
    const QMenu* before = &current();
    NotificationCenter::defaultCenter().post("AudioInputDevicesDidChange");
    EXPECT_NE(&current(), before);
    // Cleared before the second half, which needs a state without any delegate, and so that the
    // global pointer does not outlast this test's delegate.
    AppDelegate::setApplication(nullptr);

    // No delegate at all: the item stays, no menu is built.
    AppSetupHelper bare(dependencies());
    bare.setupMenuBar(nullptr);
    EXPECT_NE(bare.statusItem(), nullptr);
    EXPECT_EQ(bare.currentStatusMenu(), nullptr);
    EXPECT_TRUE(log().contains("无法获取AppDelegate实例"));
}

TEST_F(StatusMenuTest, TheHostOpeningTheMenuRefillsItInPlace)
{
    coordinator().setupMenuBar(&delegate());
    QMenu* attached = &current();
    settings().setString("/vorlin/output/language", "ko");
    Q_EMIT coordinator().statusItem()->menuWillOpen();
    // The same object as before, unlike after a choice: the host is about to show this menu, so
    // its rows are exchanged inside it.
    EXPECT_EQ(&current(), attached);
    EXPECT_EQ(rows(*submenu(current(), "输出语言")).filter("✓"), QStringList{"✓韩语"});
}
