#include "InputMonitor.h"

#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputMonitor.h"

namespace {

// The handlers present when the event arrived (ids below `end`), less those removed meanwhile: a
// handler may add or remove monitors, and a removed one is never called again. Each is copied for
// its call, which may remove it: std::function keeps a capture of a pointer or two (all ours) in
// place, so the copy allocates nothing; a larger capture would allocate at every key.
template <typename Handler, typename... Arguments>
void callEach(const std::map<InputMonitor::MonitorId, Handler>& handlers, InputMonitor::MonitorId end,
              const Arguments&... arguments)
{
    for (auto it = handlers.begin(); it != handlers.end() && it->first < end;) {
        const InputMonitor::MonitorId id = it->first;
        const Handler handler = it->second; // the call may remove it
        handler(arguments...);
        it = handlers.upper_bound(id);
    }
}

} // namespace

InputMonitor& InputMonitor::shared()
{
    static X11InputMonitor* instance = new X11InputMonitor({
        .functionKeys = std::make_unique<FunctionKeyReader>(QStringLiteral("/dev/input")),
    }); // kept for the life of the process
    return *instance;
}

template <typename Handler>
InputMonitor::MonitorId InputMonitor::add(std::map<MonitorId, Handler>& handlers, Handler handler)
{
    const MonitorId id = m_nextId++;
    handlers.emplace(id, std::move(handler));
    return id;
}

InputMonitor::MonitorId InputMonitor::addWanting(int kind, MonitorId id, Wants wants)
{
    if (wants == Wants::EveryKey) {
        m_everyKeyHandlers.emplace(id, kind);
        ++m_everyKey[kind];
    }
    m_added[kind] = true;
    return id;
}

InputMonitor::MonitorId InputMonitor::addKeyMonitor(KeyHandler handler, Wants wants)
{
    return addWanting(0, add(m_keyHandlers, std::move(handler)), wants);
}

InputMonitor::MonitorId InputMonitor::addMouseMonitor(MouseHandler handler)
{
    return add(m_mouseHandlers, std::move(handler));
}

InputMonitor::MonitorId InputMonitor::addKeyInputObserver(KeyInputHandler handler, Wants wants)
{
    return addWanting(1, add(m_keyInputHandlers, std::move(handler)), wants);
}

InputMonitor::MonitorId InputMonitor::addPressObserver(PressHandler handler, Wants wants)
{
    return addWanting(2, add(m_pressHandlers, std::move(handler)), wants);
}

InputMonitor::MonitorId InputMonitor::addDeviceObserver(DeviceHandler handler)
{
    return add(m_deviceHandlers, std::move(handler));
}

void InputMonitor::removeMonitor(MonitorId id)
{
    m_keyHandlers.erase(id);
    m_mouseHandlers.erase(id);
    m_keyInputHandlers.erase(id);
    m_pressHandlers.erase(id);
    m_deviceHandlers.erase(id);
    if (const auto wanting = m_everyKeyHandlers.find(id); wanting != m_everyKeyHandlers.end()) {
        --m_everyKey[wanting->second];
        m_everyKeyHandlers.erase(wanting);
    }
}

InputMonitor::Clock::time_point InputMonitor::timeOfInput() const
{
    return m_inputTime.value_or(Clock::now());
}

template <typename Handler, typename Event>
void InputMonitor::deliverTimed(const std::map<MonitorId, Handler>& handlers, const Event& event)
{
    // A handler may deliver again (a fake's, in tests): the outer time comes back after it.
    const std::optional<Clock::time_point> outer = m_inputTime;
    m_inputTime = event.time == Clock::time_point() ? Clock::now() : event.time;
    callEach(handlers, m_nextId, event);
    m_inputTime = outer;
}

void InputMonitor::deliver(const KeyEvent& event)
{
    deliverTimed(m_keyHandlers, event);
}

void InputMonitor::deliver(const MouseEvent& event)
{
    deliverTimed(m_mouseHandlers, event);
}

void InputMonitor::deliver(const KeyInput& input)
{
    callEach(m_keyInputHandlers, m_nextId, input);
}

void InputMonitor::deliverPress(const Press& press)
{
    deliverTimed(m_pressHandlers, press);
}

void InputMonitor::deliverDeviceChange(int sourceId, bool present)
{
    callEach(m_deviceHandlers, m_nextId, sourceId, present);
}
