#include "qml/overlay/QuickOverlayWindows.h"

#include "platform/system/MemoryRelease.h"
#include "platform/x11/CompositorWatch.h"
#include "qml/overlay/OverlayQuickWindow.h"
#include "qml/overlay/QuickOverlayPanel.h"
#include "qml/overlay/QuickToastWindow.h"
#include "qml/UiModule.h"

#include <QQmlEngine>

QuickOverlayWindows::QuickOverlayWindows(std::function<bool()> isCompositing)
    : m_compositor(isCompositing ? nullptr : &CompositorWatch::shared())
    , m_isCompositing(isCompositing ? std::move(isCompositing) : [watch = m_compositor] { return watch->isRunning(); })
    , m_engine(std::make_unique<QQmlEngine>())
{
    UiModule::prepare(*m_engine);
    // What each dictation's views left to the script heap goes with the rest of its memory.
    MemoryRelease::atRelease(m_engine.get(), [engine = m_engine.get()] { engine->collectGarbage(); });
}

QuickOverlayWindows::~QuickOverlayWindows() = default;

std::unique_ptr<OverlayPanel> QuickOverlayWindows::makePanel(const QRectF& frame, FloatingWindowView& view)
{
    auto panel = std::make_unique<QuickOverlayPanel>(m_engine.get(), frame, view, m_isCompositing());
    // The pill may sit idle for hours, so its look cannot wait for the next raise.
    if (m_compositor)
        QObject::connect(m_compositor, &CompositorWatch::runningChanged, &panel->window(), &OverlayQuickWindow::setCompositing);
    return panel;
}

std::unique_ptr<ToastWindow> QuickOverlayWindows::makeToast(const QString& message)
{
    return std::make_unique<QuickToastWindow>(m_engine.get(), message, m_isCompositing());
}
