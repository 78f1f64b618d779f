/*
 * Saves a window's size to the settings store and reads it back with a range check. Resizes of the
 * visible window restart a one-second timer, so a drag leads to one write after it settles; hiding
 * the window writes at once if a resize is pending or the size differs from the one it showed at.
 * Both paths end in store(), which skips sizes that need no write.
 */
#include "WindowSizeMemory.h"

#include "platform/store/SettingsStore.h"

#include <QWindow>

using namespace std::chrono_literals;

std::optional<QSize> WindowSizeMemory::remembered(const SettingsStore& store)
{
    const qint64 width = store.integer(WidthKey);
    const qint64 height = store.integer(HeightKey);
    // The limit is 32768 per side, inclusive: 32768 is accepted and 32769 is not. It also
    // guarantees that the casts to int below lose nothing.
    constexpr qint64 largest = 1 << 15;
    if (width <= 0 || height <= 0 || width > largest || height > largest)
        return std::nullopt;
    return QSize(int(width), int(height));
}

void WindowSizeMemory::follow(QWindow& window, SettingsStore& store)
{
    // Not leaked: the constructor makes the window its QObject parent, which deletes it.
    new WindowSizeMemory(window, store);
}

WindowSizeMemory::WindowSizeMemory(QWindow& window, SettingsStore& settings)
    : QObject(&window), m_window(window), m_store(settings)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(1s);
    connect(&m_settle, &QTimer::timeout, this, &WindowSizeMemory::store);
    const auto resized = [this] {
        if (m_window.isVisible())
            m_settle.start();
    };
    connect(&window, &QWindow::widthChanged, this, resized);
    connect(&window, &QWindow::heightChanged, this, resized);
    // The window's size changes before it says so: a resize just before hiding is caught by
    // comparing with the size it showed at.
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible) {
            m_shownSize = m_window.size();
        } else if (m_settle.isActive() || m_window.size() != m_shownSize) {
            m_settle.stop();
            store();
        }
    });
}

void WindowSizeMemory::store()
{
    const QSize size = m_window.size();
    // An empty size would read back as none, so the last usable one is kept; an unchanged size is
    // not written again.
    if (size.isEmpty() || remembered(m_store) == size)
        return;
    m_store.setInteger(WidthKey, size.width());
    m_store.setInteger(HeightKey, size.height());
}
