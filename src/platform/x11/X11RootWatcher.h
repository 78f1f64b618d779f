#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Watches two properties of the X root window on a connection of its own and calls a handler,
// on the thread that made it (the main thread), whenever one of them takes a new value:
// _NET_ACTIVE_WINDOW (another window became active) and _NET_CURRENT_DESKTOP (another workspace).
// Without a display it watches nothing.
class X11RootWatcher : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> activeWindowChanged;
        std::function<void()> currentDesktopChanged;
    };

    explicit X11RootWatcher(Handlers handlers);
    ~X11RootWatcher() override;

private:
    struct Connection;
    void readEvents();

    Handlers m_handlers;
    std::unique_ptr<Connection> m_connection;
    QSocketNotifier* m_notifier = nullptr; // child
};
