#include "StatusMenuBuilder.h"

#include "app/AppDelegate.h"
#include "config/LanguageConfigManager.h"
#include "services/AudioInputManager.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/SettingsManager.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPointer>

namespace StatusMenuBuilder {

namespace {

struct Row {
    const char* title;
    const char* value;
    const char* symbol;
};

const Row kHotkeyRows[] = {
    {"Fn", "fn", "fn"},
    {"Fn+Shift", "fn_shift", "fn"},
    {"Ctrl+Shift", "ctrl_shift", "control"},
    {"Left Option", "left_option", "option"},
    {"Right Command", "right_command", "command"},
    {"Left Control", "left_control", "control"},
    {"Right Control", "right_control", "control"},
};

const Row kPositionRows[] = {
    {"左上角", "top_left", "arrow.up.left.square"},
    {"上中", "top_center", "arrow.up.square"},
    {"右上角", "top_right", "arrow.up.right.square"},
    {"左下角", "bottom_left", "arrow.down.left.square"},
    {"下中", "bottom_center", "arrow.down.square"},
    {"右下角", "bottom_right", "arrow.down.right.square"},
};

using DelegateAction = void (AppDelegate::*)(QAction*);

// The symbol's drawing among the pages' icons; none when there is no such drawing.
QIcon symbol(const char* name)
{
    const QString path = QStringLiteral(":/qt/qml/Vorlin/Ui/icons/%1.svg").arg(QLatin1String(name));
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QAction* addRow(QMenu& menu, const QString& title, const char* symbolName)
{
    return menu.addAction(symbol(symbolName), title);
}

// A row that calls the delegate with itself.
void connectRow(QAction* action, AppDelegate& appDelegate, DelegateAction method)
{
    QObject::connect(action, &QAction::triggered, action, [action, delegate = QPointer(&appDelegate), method] {
        if (delegate)
            (delegate.data()->*method)(action);
    });
}

QAction* addChoiceRow(QMenu& menu, const Row& row, const QString& current, AppDelegate& appDelegate,
                      DelegateAction method)
{
    QAction* action = addRow(menu, QString::fromUtf8(row.title), row.symbol);
    action->setData(QString::fromLatin1(row.value));
    action->setCheckable(true);
    action->setChecked(current == QLatin1String(row.value));
    connectRow(action, appDelegate, method);
    return action;
}

QMenu* addSubmenu(QMenu& menu, const QString& title, const char* symbolName)
{
    return menu.addMenu(symbol(symbolName), title);
}

QString setting(const QString& key, const QString& fallback)
{
    return SettingsManager::defaults().string(key).value_or(fallback);
}

void fillHotkeyMenu(QMenu& menu, AppDelegate& appDelegate)
{
    QMenu* general = addSubmenu(menu, QStringLiteral("一般模式"), "mic");
    QString current = setting(QStringLiteral("/vorlin/hotkey/start"), QStringLiteral("fn_shift"));
    if (current == QStringLiteral("mouse_middle"))
        current = QStringLiteral("fn_shift");
    for (const Row& row : kHotkeyRows)
        addChoiceRow(*general, row, current, appDelegate, &AppDelegate::selectGeneralModeHotkey);
    general->addSeparator();
    QAction* mouse = addRow(*general, QStringLiteral("同时支持鼠标中键"), "computermouse");
    mouse->setCheckable(true);
    mouse->setChecked(HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled());
    connectRow(mouse, appDelegate, &AppDelegate::toggleGeneralModeMouseMiddleTrigger);
}

} // namespace

std::unique_ptr<QMenu> buildStatusMenu(AppDelegate& appDelegate, AudioInputManager& inputManager)
{
    auto menu = std::make_unique<QMenu>();
    fillStatusMenu(*menu, appDelegate, inputManager);
    return menu;
}

void fillStatusMenu(QMenu& menu, AppDelegate& appDelegate, AudioInputManager& inputManager)
{
    QAction* open = addRow(menu, QStringLiteral("打开主界面"), "macwindow");
    QObject::connect(open, &QAction::triggered, open, [delegate = QPointer(&appDelegate)] {
        if (delegate)
            delegate->openMainWindow();
    });

    fillAudioInputMenu(*addSubmenu(menu, QStringLiteral("语音输入源"), "mic"), appDelegate, inputManager);
    menu.addSeparator();

    QMenu* languages = addSubmenu(menu, QStringLiteral("输出语言"), "globe");
    const QString language = setting(QStringLiteral("/vorlin/output/language"), QStringLiteral("default"));
    for (QAction* item : LanguageConfigManager::shared().createLanguageMenuItems(language, &appDelegate)) {
        item->setParent(languages); // goes with the menu
        languages->addAction(item);
    }

    fillHotkeyMenu(*addSubmenu(menu, QStringLiteral("快捷键设置"), "keyboard"), appDelegate);

    QMenu* positions = addSubmenu(menu, QStringLiteral("悬浮窗位置"), "macwindow");
    const QString position = setting(QStringLiteral("/vorlin/floating_window/position"), QStringLiteral("bottom_center"));
    for (const Row& row : kPositionRows)
        addChoiceRow(*positions, row, position, appDelegate, &AppDelegate::selectFloatingWindowPosition);
    menu.addSeparator();

    QAction* quit = addRow(menu, QStringLiteral("退出"), "power");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, quit, [delegate = QPointer(&appDelegate)] {
        if (delegate)
            delegate->quitApp();
    });
}

void fillAudioInputMenu(QMenu& menu, AppDelegate& appDelegate, const AudioInputManager& inputManager)
{
    const QList<AudioInputDevice> devices = inputManager.availableDevices();
    if (devices.isEmpty()) {
        menu.addAction(QStringLiteral("未检测到可用输入设备"))->setEnabled(false);
        return;
    }
    const std::optional<AudioInputDevice> selected = inputManager.selectedDevice();
    for (const AudioInputDevice& device : devices) {
        QString title = device.name;
        if (device.isBuiltIn)
            title += QStringLiteral(" (内置)");
        if (device.isDefault)
            title += QStringLiteral(" (默认)");
        QAction* action = addRow(menu, title, device.isBuiltIn ? "laptopcomputer" : "mic.badge.plus");
        action->setData(device.id);
        action->setCheckable(true);
        action->setChecked(selected && selected->id == device.id);
        connectRow(action, appDelegate, &AppDelegate::selectAudioInputDevice);
    }
}

} // namespace StatusMenuBuilder
