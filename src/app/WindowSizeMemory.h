#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <optional>

class QWindow;
class SettingsStore;

// Remembers the main window's size in the settings store as the user leaves it: a second after
// the last resize of the shown window, and when it hides. The next main window opens at that size
// (fitted to its screen again). Main thread; lives as a child of the window it follows.
class WindowSizeMemory : public QObject {
public:
    static inline const QString WidthKey = QStringLiteral("/vorlin/main_window/width");
    static inline const QString HeightKey = QStringLiteral("/vorlin/main_window/height");

    // The size remembered, or none (never stored, or not a usable size).
    static std::optional<QSize> remembered(const SettingsStore& store);

    // Follows the window's size from now on; the store outlives the window.
    static void follow(QWindow& window, SettingsStore& store);

private:
    WindowSizeMemory(QWindow& window, SettingsStore& settings);
    void store();

    QWindow& m_window;
    SettingsStore& m_store;
    QTimer m_settle;
    QSize m_shownSize;
};
