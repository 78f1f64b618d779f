#pragma once

#include <QObject>

// The main window's pages, in the order the window declares them; its sidebar lists Dashboard,
// TextCorrection, Hotwords and Settings. QML sees the enumerators as MenuItems.Dashboard, ….
// MenuItems only carries the enumeration (a QObject so that QML may name it); it is never made.
class MenuItems : public QObject {
    Q_OBJECT

public:
    enum class MenuItem { Dashboard, TextCorrection, RecordingHistory, Hotwords, Settings, Testing };
    Q_ENUM(MenuItem)

    MenuItems() = delete;
};

using MenuItem = MenuItems::MenuItem;
