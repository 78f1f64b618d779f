/*
 * Keeps a tray icon whose menu matches the current audio devices. Setup, a device notification and
 * a click each build a new menu with StatusMenuBuilder and swap it in through replaceStatusMenu();
 * a menu the host is about to open keeps its object and has its rows rebuilt. The delegate of the
 * last setup is held weakly, and resolveDelegate() falls back to the application's when it is
 * null. The input manager and shortcuts are dereferenced unchecked, so both must be set.
 */
#include "StatusMenuHost.h"

#include "app/AppDelegate.h"
#include "app/StatusMenuBuilder.h"
#include "base/NotificationCenter.h"
#include "platform/system/StatusItem.h"
#include "services/AudioInputManager.h"
#include "util/Logger.h"

#include <QIcon>
#include <QMenu>

StatusMenuHost::StatusMenuHost(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    // No delegate is passed, so a device change rebuilds the menu for the application's delegate
    // and remembers that one; it also creates the status item if there is none yet.
    NotificationCenter::defaultCenter().observe(
        QString::fromLatin1(AudioInputManager::DevicesDidChangeNotification), this,
        [this](const QVariantMap&) { setupMenuBar(nullptr); });
}

StatusMenuHost::~StatusMenuHost() = default;

AppDelegate* StatusMenuHost::resolveDelegate(AppDelegate* appDelegate) const
{
    if (appDelegate)
        return appDelegate;
    return AppDelegate::application();
}

void StatusMenuHost::setupMenuBar(AppDelegate* appDelegate)
{
    // The action and the signal are wired once, with the item; connecting at each setup would
    // refill the menu several times per opening.
    if (!m_statusItem) {
        m_statusItem = m_dependencies.makeStatusItem();
        if (!StatusItem::isHostAvailable())
            VLOG_WARNING(QStringLiteral("桌面没有状态栏托盘（StatusNotifierItem 宿主或系统托盘），状态栏菜单不会显示"));
        m_statusItem->setAction([this] { handleStatusItemButtonClick(); });
        connect(m_statusItem.get(), &StatusItem::menuWillOpen, this, &StatusMenuHost::refillStatusMenu);
    }
    m_statusItem->setImage(QIcon(QStringLiteral(":/menu2.svg")));
    AppDelegate* delegate = resolveDelegate(appDelegate);
    if (!delegate) {
        VLOG_ERROR(QStringLiteral("无法获取AppDelegate实例"));
        return;
    }
    m_currentAppDelegate = delegate;
    replaceStatusMenu(StatusMenuBuilder::buildStatusMenu(*delegate, *m_dependencies.inputManager, *m_dependencies.shortcuts));
}

void StatusMenuHost::rebuild()
{
    if (m_statusItem)
        setupMenuBar(m_currentAppDelegate);
}

void StatusMenuHost::handleStatusItemButtonClick()
{
    AppDelegate* delegate = resolveDelegate(m_currentAppDelegate);
    if (!delegate) {
        VLOG_ERROR(QStringLiteral("无法获取AppDelegate实例"));
        return;
    }
    m_dependencies.inputManager->refreshDeviceListAndSyncSelection();
    replaceStatusMenu(StatusMenuBuilder::buildStatusMenu(*delegate, *m_dependencies.inputManager, *m_dependencies.shortcuts));
    if (m_statusItem)
        m_statusItem->popUpMenu(m_currentStatusMenu.get());
}

void StatusMenuHost::replaceStatusMenu(std::unique_ptr<QMenu> menu)
{
    // The status item gets the new menu before the old one is let go, so it is not left pointing
    // at a deleted menu.
    std::unique_ptr<QMenu> previous = std::exchange(m_currentStatusMenu, std::move(menu));
    // Hosts that draw the menu themselves open the attached one.
    if (m_statusItem)
        m_statusItem->setMenu(m_currentStatusMenu.get());
    if (previous) {
        // Its own action may be running the change that replaces it.
        previous->hide();
        previous.release()->deleteLater();
    }
}

void StatusMenuHost::refillStatusMenu()
{
    AppDelegate* delegate = resolveDelegate(m_currentAppDelegate);
    QMenu* menu = m_currentStatusMenu.get();
    if (!delegate || !menu)
        return;
    // The host shows this very menu: its rows are built afresh in place.
    menu->clear();
    // clear() drops the rows but leaves the submenus alive as children, and they would pile up
    // with each opening. They are collected before the refill, so the new ones are spared.
    for (QMenu* submenu : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    StatusMenuBuilder::fillStatusMenu(*menu, *delegate, *m_dependencies.inputManager, *m_dependencies.shortcuts);
}

