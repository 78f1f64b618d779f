#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppDelegate;
class AudioInputManager;
class QMenu;
class Shortcut;
class StatusItem;

// The status-bar item and its menu: made on the first setup, rebuilt whenever the audio devices
// change, built afresh on a left click and refilled in place when the host opens it.
//
// Main thread. A replaced menu is deleted later: its own action may be running the change.
class StatusMenuHost : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        AudioInputManager* inputManager = nullptr; // not owned
        Shortcut* shortcuts = nullptr;             // not owned
        std::function<std::unique_ptr<StatusItem>()> makeStatusItem;
    };

    explicit StatusMenuHost(Dependencies dependencies, QObject* parent = nullptr);
    ~StatusMenuHost() override;

    // The status item (made on the first call) and a fresh menu for the delegate; none: the
    // application's delegate.
    void setupMenuBar(AppDelegate* appDelegate);
    // The same for the delegate of the last setup, once there is a status item.
    void rebuild();
    // A left click on the status item: refresh the devices, build a fresh menu, open it.
    void handleStatusItemButtonClick();
    QMenu* currentStatusMenu() const { return m_currentStatusMenu.get(); }
    StatusItem* statusItem() const { return m_statusItem.get(); }

private:
    AppDelegate* resolveDelegate(AppDelegate* appDelegate) const;
    void replaceStatusMenu(std::unique_ptr<QMenu> menu);
    void refillStatusMenu();

    Dependencies m_dependencies;
    std::unique_ptr<StatusItem> m_statusItem;
    QPointer<AppDelegate> m_currentAppDelegate;
    std::unique_ptr<QMenu> m_currentStatusMenu;
};
