/*
 * Pairs the keyboards the input monitor lists with their sysfs entries, keeps the matching ones in
 * m_devices and reports arrivals, departures and key input to the caller's handlers. open()
 * subscribes to the monitor and then runs the attached keyboards through add(), which later
 * arrivals also reach by way of deviceChanged(). Key input is resolved either from the evdev
 * identity it carries or by looking up its source in m_devices. close() undoes open(), while
 * registryKeyboards() reads sysfs without touching that state.
 */
#include "KeyboardDevices.h"

#include "platform/input/SysfsInputDevice.h"

#include <linux/input.h>

#include <algorithm>
#include <tuple>

KeyboardDevices& KeyboardDevices::shared()
{
    // Never deleted, so the destructor, which calls into the monitor, does not run during static
    // destruction at exit.
    static KeyboardDevices* instance = new KeyboardDevices({.monitor = &InputMonitor::shared()}); // kept
    return *instance;
}

KeyboardDevices::KeyboardDevices(Options options)
    : m_options(std::move(options))
{
}

KeyboardDevices::~KeyboardDevices()
{
    // The observers capture this, so they must be gone before the object is.
    close();
}

InputMonitor::Availability KeyboardDevices::open(Handlers handlers)
{
    // Reopening ends the earlier session first, even when the monitor then turns out not to be
    // running.
    close();
    const InputMonitor::Availability availability = m_options.monitor->availability();
    if (availability.state != InputMonitor::State::Running)
        return availability;
    // Must be in place before the loop below, since add() calls the added handler directly.
    m_handlers = std::move(handlers);
    m_observers = {
        // The keyboard behind each event the hot keys are given is all that is asked of it.
        m_options.monitor->addKeyInputObserver([this](const InputMonitor::KeyInput& input) { keyInput(input); },
                                               InputMonitor::Wants::KeysWithModifiersHeld),
        m_options.monitor->addDeviceObserver([this](int sourceId, bool present) { deviceChanged(sourceId, present); }),
    };
    for (const InputMonitor::KeyboardInfo& keyboard : m_options.monitor->keyboards())
        add(keyboard);
    return availability;
}

void KeyboardDevices::close()
{
    for (InputMonitor::MonitorId id : std::as_const(m_observers))
        m_options.monitor->removeMonitor(id);
    m_observers.clear();
    m_devices.clear();
    m_handlers = {};
}

QList<KeyboardDevices::Device> KeyboardDevices::registryKeyboards() const
{
    QList<Device> keyboards;
    for (const SysfsInputDevice& device : SysfsInputDevice::all(m_options.sysfsRoot)) {
        if (device.isFullKeyboard) {
            keyboards.append({.vendorID = device.vendor, .productID = device.product, .product = device.name,
                              .isBuiltIn = device.isBuiltIn()});
        }
    }
    return keyboards;
}

std::optional<KeyboardDevices::Device> KeyboardDevices::match(const InputMonitor::KeyboardInfo& keyboard) const
{
    if (keyboard.isXTest)
        return std::nullopt;
    const std::optional<SysfsInputDevice> sysfs =
        SysfsInputDevice::forEventNode(m_options.sysfsRoot, keyboard.deviceNode);
    if (!sysfs || !sysfs->isFullKeyboard)
        return std::nullopt;
    Device device{.sourceId = keyboard.sourceId, .vendorID = sysfs->vendor, .productID = sysfs->product,
                  .isBuiltIn = sysfs->isBuiltIn()};
    // The pair replaces both sysfs numbers together; isBuiltIn above stays judged by the sysfs
    // ones.
    if (keyboard.productId)
        std::tie(device.vendorID, device.productID) = *keyboard.productId;
    if (!keyboard.name.isEmpty())
        device.product = keyboard.name;
    return device;
}

void KeyboardDevices::keyInput(const InputMonitor::KeyInput& input)
{
    if (!m_handlers.input)
        return;
    if (input.evdev) {
        SysfsInputDevice identity{.busType = input.evdev->busType, .vendor = input.evdev->vendor,
                                  .product = input.evdev->product};
        // isBuiltIn() needs the port and machine facts besides bus and ids. Without a sysfs entry
        // the port stays "not fixed", but portability belongs to the machine and can still be
        // read, so an i8042 keyboard on a laptop remains built in.
        if (const auto sysfs = SysfsInputDevice::forEventNode(m_options.sysfsRoot, input.evdev->node)) {
            identity.onFixedPort = sysfs->onFixedPort;
            identity.onPortableMachine = sysfs->onPortableMachine;
        } else if (identity.busType == BUS_I8042) {
            identity.onPortableMachine = SysfsInputDevice::isPortableMachine(m_options.sysfsRoot);
        }
        m_handlers.input(Device{.sourceId = input.sourceId, .vendorID = identity.vendor,
                                .productID = identity.product, .isBuiltIn = identity.isBuiltIn()},
                         input.pressed);
        return;
    }
    for (const Device& device : std::as_const(m_devices)) {
        if (device.sourceId == input.sourceId) {
            m_handlers.input(device, input.pressed);
            return;
        }
    }
}

void KeyboardDevices::deviceChanged(int sourceId, bool present)
{
    const auto known = std::find_if(m_devices.begin(), m_devices.end(),
                                    [sourceId](const Device& device) { return device.sourceId == sourceId; });
    if (!present) {
        if (known == m_devices.end())
            return;
        // Copied because erase() invalidates the iterator; the handler then sees devices() without
        // the keyboard.
        const Device gone = *known;
        m_devices.erase(known);
        if (m_handlers.removed)
            m_handlers.removed(gone);
        return;
    }
    if (known != m_devices.end())
        return;
    // The notification carries just an id, so the details come from a fresh listing; an id that is
    // no keyboard finds nothing.
    for (const InputMonitor::KeyboardInfo& keyboard : m_options.monitor->keyboards()) {
        if (keyboard.sourceId == sourceId)
            add(keyboard);
    }
}

void KeyboardDevices::add(const InputMonitor::KeyboardInfo& keyboard)
{
    if (const std::optional<Device> device = match(keyboard)) {
        m_devices.append(*device);
        if (m_handlers.added)
            m_handlers.added(*device);
    }
}
