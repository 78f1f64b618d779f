/*
 * Fills a menu from the settings, the device list and the hot-key registry, and wires its rows to
 * the delegate. The choice rows built here carry their value in data(), and the delegate's method
 * receives the clicked action, so one method serves a whole group of rows. Check marks are worked
 * out once, while filling; a later change of a setting shows only in a menu that is filled again.
 * The delegate is held through QPointer, so a click after its end does nothing.
 */
#include "StatusMenuBuilder.h"

#include "app/AppDelegate.h"
#include "app/OverlayPosition.h"
#include "config/LanguageConfigManager.h"
#include "services/AudioInputManager.h"
#include "shortcut/GeneralHotkey.h"
#include "shortcut/HotkeyType.h"
#include "shortcut/Shortcut.h"
#include "util/DictationSettings.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/HotkeySettings.h"
#include "util/SettingsManager.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPointer>

namespace StatusMenuBuilder {

namespace {

// value is the text compared with the current setting and handed to the delegate; symbol is an
// icon's file name without its extension.
struct Row {
    QString title;
    QString value;
    QString symbol;
};

// The values share their spelling with the stored position: "bottom_center" equals
// OverlayPosition::Default, so a store without the key checks the fifth row.
const Row kPositionRows[] = {
    {QStringLiteral("左上角"), QStringLiteral("top_left"), QStringLiteral("arrow.up.left.square")},
    {QStringLiteral("上中"), QStringLiteral("top_center"), QStringLiteral("arrow.up.square")},
    {QStringLiteral("右上角"), QStringLiteral("top_right"), QStringLiteral("arrow.up.right.square")},
    {QStringLiteral("左下角"), QStringLiteral("bottom_left"), QStringLiteral("arrow.down.left.square")},
    {QStringLiteral("下中"), QStringLiteral("bottom_center"), QStringLiteral("arrow.down.square")},
    {QStringLiteral("右下角"), QStringLiteral("bottom_right"), QStringLiteral("arrow.down.right.square")},
};

using DelegateAction = void (AppDelegate::*)(QAction*);

// The symbol's drawing among the pages' icons; none when there is no such drawing.
QIcon symbol(const QString& name)
{
    // "mic" becomes ":/qt/qml/Vorlin/Ui/icons/mic.svg". A name without a drawing gives a null
    // icon, and the row shows its title alone.
    const QString path = QStringLiteral(":/qt/qml/Vorlin/Ui/icons/%1.svg").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QAction* addRow(QMenu& menu, const QString& title, const QString& symbolName)
{
    return menu.addAction(symbol(symbolName), title);
}

// A row that calls the delegate with itself.
void connectRow(QAction* action, AppDelegate& appDelegate, DelegateAction method)
{
    // The action is also the connection's context, so the lambda goes when the action does and may
    // hold it as a raw pointer. The delegate has a lifetime of its own, hence the QPointer.
    QObject::connect(action, &QAction::triggered, action, [action, delegate = QPointer(&appDelegate), method] {
        if (delegate)
            (delegate.data()->*method)(action);
    });
}

QAction* addChoiceRow(QMenu& menu, const Row& row, const QString& current, AppDelegate& appDelegate,
                      DelegateAction method)
{
    QAction* action = addRow(menu, row.title, row.symbol);
    action->setData(row.value);
    action->setCheckable(true);
    // The mark comes from this comparison alone, as the rows are in no QActionGroup: a current
    // value that matches no row leaves the whole group unchecked.
    action->setChecked(current == row.value);
    connectRow(action, appDelegate, method);
    return action;
}

QMenu* addSubmenu(QMenu& menu, const QString& title, const QString& symbolName)
{
    return menu.addMenu(symbol(symbolName), title);
}

// The fallback stands in for an absent key only; a stored empty text is returned as it is.
QString setting(const QString& key, const QString& fallback)
{
    return SettingsManager::defaults().string(key).value_or(fallback);
}

void fillHotkeyMenu(QMenu& menu, AppDelegate& appDelegate, const Shortcut& shortcuts)
{
    QMenu* general = addSubmenu(menu, QStringLiteral("一般模式"), QStringLiteral("mic"));
    // The stored key is resolved against the registry first, so the mark follows what inEffect
    // returns and not the raw setting.
    const QString current =
        GeneralHotkey::inEffect(SettingsManager::defaults().string(HotkeySettings::GeneralKey), shortcuts);
    for (const HotkeyType& type : HotkeyType::all()) {
        QString title = HotkeyDisplayHelper::displayName(type.name);
        // An unavailable type keeps its row, with the reason in brackets after the name. Only the
        // title changes: type.name stays the row's value, so it can still match the current key
        // and be checked while disabled.
        const std::optional<QString> unavailable = shortcuts.unavailableReason(type.number);
        if (unavailable)
            title += QStringLiteral("（%1）").arg(*unavailable);
        QAction* row = addChoiceRow(*general, {title, type.name, type.symbol}, current, appDelegate,
                                    &AppDelegate::selectGeneralModeHotkey);
        row->setEnabled(!unavailable);
    }
    general->addSeparator();
    QAction* mouse = addRow(*general, QStringLiteral("同时支持鼠标中键"), QStringLiteral("computermouse"));
    mouse->setCheckable(true);
    mouse->setChecked(HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled());
    // Qt flips a checkable action before it emits triggered, so the delegate's method finds the
    // new state in the action. This row carries no data(), unlike the choice rows above.
    connectRow(mouse, appDelegate, &AppDelegate::toggleGeneralModeMouseMiddleTrigger);
}

} // namespace

std::unique_ptr<QMenu> buildStatusMenu(AppDelegate& appDelegate, AudioInputManager& inputManager,
                                       const Shortcut& shortcuts)
{
    auto menu = std::make_unique<QMenu>();
    fillStatusMenu(*menu, appDelegate, inputManager, shortcuts);
    return menu;
}

// Only adds rows: whatever the menu already holds stays, so a caller that reuses a menu has to
// clear it first.
void fillStatusMenu(QMenu& menu, AppDelegate& appDelegate, AudioInputManager& inputManager, const Shortcut& shortcuts)
{
    QAction* open = addRow(menu, QStringLiteral("打开主界面"), QStringLiteral("macwindow"));
    // openMainWindow takes no action, so it does not fit DelegateAction and connectRow; the same
    // guard is written out here, and again for quitting.
    QObject::connect(open, &QAction::triggered, open, [delegate = QPointer(&appDelegate)] {
        if (delegate)
            delegate->openMainWindow();
    });

    fillAudioInputMenu(*addSubmenu(menu, QStringLiteral("语音输入源"), QStringLiteral("mic")), appDelegate, inputManager);
    menu.addSeparator();

    QMenu* languages = addSubmenu(menu, QStringLiteral("输出语言"), QStringLiteral("globe"));
    const QString language = setting(DictationSettings::OutputLanguageKey, DictationSettings::DefaultOutputLanguage);
    for (QAction* item : LanguageConfigManager::shared().createLanguageMenuItems(language, &appDelegate)) {
        // QMenu::addAction does not take ownership of an existing action, so without this parent
        // the items would not be deleted with the submenu.
        item->setParent(languages); // goes with the menu
        languages->addAction(item);
    }

    fillHotkeyMenu(*addSubmenu(menu, QStringLiteral("快捷键设置"), QStringLiteral("keyboard")), appDelegate, shortcuts);

    QMenu* positions = addSubmenu(menu, QStringLiteral("悬浮窗位置"), QStringLiteral("macwindow"));
    const QString position = setting(OverlayPosition::Key, OverlayPosition::Default);
    for (const Row& row : kPositionRows)
        addChoiceRow(*positions, row, position, appDelegate, &AppDelegate::selectFloatingWindowPosition);
    menu.addSeparator();

    QAction* quit = addRow(menu, QStringLiteral("退出"), QStringLiteral("power"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, quit, [delegate = QPointer(&appDelegate)] {
        if (delegate)
            delegate->quitApp();
    });
}

void fillAudioInputMenu(QMenu& menu, AppDelegate& appDelegate, const AudioInputManager& inputManager)
{
    const QList<AudioInputDevice> devices = inputManager.availableDevices();
    // A disabled row explains the empty list, so the submenu does not open blank.
    if (devices.isEmpty()) {
        menu.addAction(QStringLiteral("未检测到可用输入设备"))->setEnabled(false);
        return;
    }
    const std::optional<AudioInputDevice> selected = inputManager.selectedDevice();
    for (const AudioInputDevice& device : devices) {
        // Both marks can apply: a built-in device named "Mic" that is also the default reads "Mic
        // (内置) (默认)".
        QString title = device.name;
        if (device.isBuiltIn)
            title += QStringLiteral(" (内置)");
        if (device.isDefault)
            title += QStringLiteral(" (默认)");
        QAction* action = addRow(menu, title, device.isBuiltIn ? QStringLiteral("laptopcomputer") : QStringLiteral("mic.badge.plus"));
        action->setData(device.id);
        action->setCheckable(true);
        // Compared by id, since two devices may share a name. With no selected device, no row is
        // checked, not even the default one.
        action->setChecked(selected && selected->id == device.id);
        connectRow(action, appDelegate, &AppDelegate::selectAudioInputDevice);
    }
}

} // namespace StatusMenuBuilder
