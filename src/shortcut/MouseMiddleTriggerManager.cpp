#include "MouseMiddleTriggerManager.h"

#include "base/Dispatch.h"
#include "platform/system/ScreenLock.h"

#include <QPointer>

namespace {

constexpr int kMiddleButton = 2;

} // namespace

MouseMiddleTriggerManager& MouseMiddleTriggerManager::shared()
{
    static MouseMiddleTriggerManager* instance = new MouseMiddleTriggerManager({
        .monitor = &InputMonitor::shared(),
        .screenLock = &ScreenLock::shared(),
    }); // kept for the life of the process
    return *instance;
}

MouseMiddleTriggerManager::MouseMiddleTriggerManager(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    if (m_options.screenLock)
        connect(m_options.screenLock, &ScreenLock::lockedChanged, this, &MouseMiddleTriggerManager::screenLockChanged);
}

MouseMiddleTriggerManager::~MouseMiddleTriggerManager()
{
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
    m_isPressed = false;
    m_mouseDownHandler = nullptr;
    m_mouseUpHandler = nullptr;
}

bool MouseMiddleTriggerManager::deferToMain(void (MouseMiddleTriggerManager::*method)())
{
    if (Dispatch::isMainThread())
        return false;
    Dispatch::mainAsync([self = QPointer(this), method] {
        if (self)
            (self->*method)();
    });
    return true;
}

void MouseMiddleTriggerManager::handleMouseEvent(const InputMonitor::MouseEvent& event)
{
    if (event.buttonNumber != kMiddleButton || (m_options.screenLock && m_options.screenLock->isLocked()))
        return;
    const bool down = event.type == InputMonitor::MouseEventType::OtherMouseDown;
    m_isPressed = down;
    const Handler handler = down ? m_mouseDownHandler : m_mouseUpHandler; // it may stop us
    if (handler)
        handler();
}

void MouseMiddleTriggerManager::screenLockChanged(bool locked)
{
    if (!locked || !m_isPressed)
        return;
    m_isPressed = false;
    const Handler handler = m_mouseUpHandler;
    if (handler)
        handler();
}
