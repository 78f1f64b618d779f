/*
 * Puts the ToastWindow interface on top of an overlay window that each toast owns alone, so the
 * window goes with its toast.
 */
#pragma once

#include "ui/overlay/ToastWindow.h"

#include <QObject>

#include <functional>
#include <memory>

class OverlayQuickWindow;
class QQmlEngine;

// A toast as an OverlayQuickWindow showing ToastView.qml. Main thread only.
class QuickToastWindow : public QObject, public ToastWindow {
    Q_OBJECT
public:
    QuickToastWindow(QQmlEngine* engine, const QString& message, bool compositing);
    // Defined out of line because the unique_ptr needs the complete OverlayQuickWindow to delete
    // it.
    ~QuickToastWindow() override;

    QSizeF size() const override;
    void show(const QPointF& origin) override;
    void hide(std::function<void()> completion) override;
    void close() override;

    OverlayQuickWindow& window() const { return *m_window; }

private Q_SLOTS:
    void notifyHidden();

private:
    std::unique_ptr<OverlayQuickWindow> m_window;
    // Holds a single completion at a time.
    std::function<void()> m_hidden;
};
