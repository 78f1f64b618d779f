/*
 * Turns middle-button events from the input monitor into press, release and cancel callbacks.
 * Events pass through handleMouseEvent, which compares each one with m_isPressed, so a release
 * counts only after an accepted press. A lock change ends an open press through the cancel handler
 * instead. setPressed keeps that flag and the lock policy's watching in step.
 */
#include "MouseMiddleTriggerManager.h"

#include "base/Dispatch.h"
#include "platform/x11/ScreenLockPolicy.h"

#include <QPointer>

namespace {

constexpr int kMiddleButton = 2;

} // namespace

MouseMiddleTriggerManager& MouseMiddleTriggerManager::shared()
{
    static MouseMiddleTriggerManager* instance = new MouseMiddleTriggerManager({
        .monitor = &InputMonitor::shared(),
        .lockPolicy = &ScreenLockPolicy::shared(),
    }); // kept for the life of the process
    return *instance;
}

MouseMiddleTriggerManager::MouseMiddleTriggerManager(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    if (m_options.lockPolicy)
        connect(m_options.lockPolicy, &ScreenLockPolicy::lockedChanged, this, &MouseMiddleTriggerManager::screenLockChanged);
}

MouseMiddleTriggerManager::~MouseMiddleTriggerManager()
{
    if (m_options.lockPolicy)
        m_options.lockPolicy->setWatching(this, false);
    if (m_mouseMonitor)
        m_options.monitor->removeMonitor(*m_mouseMonitor);
}

void MouseMiddleTriggerManager::startMonitoring()
{
    if (deferToMain(&MouseMiddleTriggerManager::startMonitoring))
        return;
    if (m_isMonitoring)
        return;
    m_isMonitoring = true;
    m_mouseMonitor = m_options.monitor->addMouseMonitor(
        [this](const InputMonitor::MouseEvent& event) { handleMouseEvent(event); });
}

void MouseMiddleTriggerManager::stopMonitoring()
{
    if (deferToMain(&MouseMiddleTriggerManager::stopMonitoring))
        return;
    if (!m_isMonitoring)
        return;
    m_isMonitoring = false;
    if (m_mouseMonitor)
        m_options.monitor->removeMonitor(*m_mouseMonitor);
    m_mouseMonitor.reset();
    // An open press ends silently here: neither the release nor the cancel handler runs.
    setPressed(false);
    m_mouseDownHandler = nullptr;
    m_mouseUpHandler = nullptr;
    m_mouseCancelHandler = nullptr;
}

bool MouseMiddleTriggerManager::deferToMain(void (MouseMiddleTriggerManager::*method)())
{
    if (Dispatch::isMainThread())
        return false;
    // The QPointer makes the queued call do nothing if the object is destroyed first. When it does
    // run, the method enters deferToMain again, gets false on the main thread and carries on.
    Dispatch::mainAsync([self = QPointer(this), method] {
        if (self)
            (self->*method)();
    });
    return true;
}

void MouseMiddleTriggerManager::handleMouseEvent(const InputMonitor::MouseEvent& event)
{
    if (event.buttonNumber != kMiddleButton || (m_options.lockPolicy && m_options.lockPolicy->isAnnouncedLocked()))
        return;
    const bool down = event.type == InputMonitor::MouseEventType::OtherMouseDown;
    if (down == m_isPressed || (down && m_options.lockPolicy && m_options.lockPolicy->isLocked()))
        return; // a release without its press, a press under a locker
    // Stored before the handler runs: a handler that stops monitoring clears the flag, and setting
    // it afterwards would leave a press open with no monitor.
    setPressed(down);
    const Handler handler = down ? m_mouseDownHandler : m_mouseUpHandler; // it may stop us
    if (handler)
        handler();
}

void MouseMiddleTriggerManager::screenLockChanged(bool locked)
{
    if (!locked || !m_isPressed)
        return;
    // Cleared first, so the physical release that follows finds down and m_isPressed both false
    // and is dropped in handleMouseEvent.
    setPressed(false);
    const Handler handler = m_mouseCancelHandler;
    if (handler)
        handler();
}

void MouseMiddleTriggerManager::setPressed(bool pressed)
{
    m_isPressed = pressed;
    if (m_options.lockPolicy)
        m_options.lockPolicy->setWatching(this, pressed);
}
