/*
 * Wraps a QSystemTrayIcon, running m_action on a plain click and announcing when the desktop opens
 * the attached menu. The menu's aboutToShow is the sign for the latter, so popUpMenu() raises
 * m_poppingUp to keep its own openings out.
 */
#include "StatusItem.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

StatusItem::StatusItem(QObject* parent)
    : QObject(parent), m_icon(std::make_unique<QSystemTrayIcon>())
{
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_action)
            m_action();
    });
}

StatusItem::~StatusItem() = default;

bool StatusItem::isHostAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusItem::setImage(const QIcon& image)
{
    m_icon->setIcon(image);
    // A tray icon starts hidden, so the item first appears with its first image.
    m_icon->show();
}

void StatusItem::setAction(std::function<void()> action)
{
    m_action = std::move(action);
}

void StatusItem::setMenu(QMenu* menu)
{
    // Otherwise a replaced menu would go on emitting menuWillOpen.
    disconnect(m_menuShowConnection);
    m_menu = menu;
    m_icon->setContextMenu(menu);
    if (menu) {
        m_menuShowConnection = connect(menu, &QMenu::aboutToShow, this, [this] {
            if (!m_poppingUp)
                Q_EMIT menuWillOpen();
        });
    }
}

QMenu* StatusItem::menu() const
{
    return m_menu;
}

void StatusItem::popUpMenu(QMenu* menu)
{
    if (!menu)
        return;
    m_poppingUp = true; // popup() announces aboutToShow before it returns
    menu->popup(QCursor::pos());
    m_poppingUp = false;
}
