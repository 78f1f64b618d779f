#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The main window's pages, in the order the window declares them; its sidebar lists Dashboard,
// TextCorrection, Hotwords and Settings. QML sees the enumerators as MenuItems.Dashboard, ….
// MenuItems only carries the enumeration (a QObject so that QML may name it); it is never made.
class MenuItems : public QObject {
    Q_OBJECT

public:
    enum class MenuItem { Dashboard, TextCorrection, RecordingHistory, Hotwords, Settings, Testing };
    Q_ENUM(MenuItem)

    MenuItems() = delete;

    // The page's title as its sidebar row shows it ("仪表盘", …); the empty text for the recording
    // history, which has no row.
    static QString rawValue(MenuItem item);
    // The page of a raw value; none for any other text.
    static std::optional<MenuItem> fromRawValue(const QString& rawValue);
    // The sidebar's pages, in order: Dashboard, TextCorrection, Hotwords, Settings.
    static QList<MenuItem> allCases();
    // The name of the row's system symbol.
    static QString symbol(MenuItem item);
};

using MenuItem = MenuItems::MenuItem;
