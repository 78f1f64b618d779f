#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// The application's item in the desktop's status area: a StatusNotifierItem over D-Bus where a
// host has registered, else an icon in the XEmbed system tray. A left click runs the action; the
// attached menu is also the item's context menu, which hosts that draw menus themselves (over
// dbusmenu) open on their own. Main thread.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    // Whether the desktop has a status area (a StatusNotifierItem host or a system tray) now.
    static bool isHostAvailable();

    void setImage(const QIcon& image);
    // Runs on a left click.
    void setAction(std::function<void()> action);
    // The context menu; not owned (it must outlive the attachment), none detaches.
    void setMenu(QMenu* menu);
    QMenu* menu() const;
    // Opens the menu at the pointer.
    void popUpMenu(QMenu* menu);

Q_SIGNALS:
    // The desktop is about to open the attached menu (a popUpMenu() does not count).
    void menuWillOpen();

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::function<void()> m_action;
    QPointer<QMenu> m_menu;
    QMetaObject::Connection m_menuShowConnection;
    bool m_poppingUp = false;
};
