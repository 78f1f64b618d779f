/*
 * Opens the keyboard devices with three callbacks: arrivals and departures update
 * m_keyboardDevices and print a line, and input goes to the handler. m_isOpen is set only after a
 * successful open and gates stop(), which therefore does nothing on a monitor that failed to open
 * or has already stopped. The callbacks capture this, so the destructor stops the monitor.
 */
#include "HIDEventMonitor.h"

#include "util/Console.h"

HIDEventMonitor& HIDEventMonitor::shared()
{
    // Never deleted, so the destructor, and with it stop(), does not run for this instance at
    // exit.
    static HIDEventMonitor* instance = new HIDEventMonitor(KeyboardDevices::shared(), &Console::printLine); // kept
    return *instance;
}

HIDEventMonitor::HIDEventMonitor(KeyboardDevices& devices, std::function<void(const QString& line)> print)
    : m_devices(devices)
    , m_print(std::move(print))
{
    start();
}

HIDEventMonitor::~HIDEventMonitor()
{
    stop();
}

void HIDEventMonitor::start()
{
    // Ends an earlier run first and empties its list, so a second start() does not mix old entries
    // with those the new run adds.
    stop();
    const InputMonitor::Availability availability = m_devices.open({
        .added = [this](const KeyboardDevices::Device& device) { deviceAdded(device); },
        .removed = [this](const KeyboardDevices::Device& device) { deviceRemoved(device); },
        .input =
            [this](const KeyboardDevices::Device& device, bool pressed) {
                // The handler is looked up at each input, so it can be set or replaced while the
                // monitor runs; without one the input is dropped.
                if (m_keyEventHandler)
                    m_keyEventHandler(device.vendorID, device.productID, pressed, device.isBuiltIn);
            },
    });
    switch (availability.state) {
    case InputMonitor::State::Running:
        m_isOpen = true;
        break;
    case InputMonitor::State::SelectionFailed:
        m_print(QStringLiteral("Failed to open HID manager: %1").arg(availability.errorCode));
        break;
    // Any other state ends here and leaves m_isOpen false, so a later stop() will not call
    // close().
    default:
        m_print(QStringLiteral("Failed to create HID manager"));
        break;
    }
}

void HIDEventMonitor::stop()
{
    if (!m_isOpen)
        return;
    m_devices.close();
    m_keyboardDevices.clear();
    m_isOpen = false;
}

QList<HIDEventMonitor::ConnectedKeyboard> HIDEventMonitor::connectedKeyboards() const
{
    QList<ConnectedKeyboard> keyboards;
    for (const KeyboardDevices::Device& device : m_keyboardDevices) {
        keyboards.append({.vendorID = device.vendorID, .productID = device.productID, .name = productName(device),
                          .isBuiltIn = device.isBuiltIn});
    }
    return keyboards;
}

void HIDEventMonitor::deviceAdded(const KeyboardDevices::Device& device)
{
    m_keyboardDevices.append(device);
    m_print(QStringLiteral("Keyboard device added: ") + productName(device));
}

void HIDEventMonitor::deviceRemoved(const KeyboardDevices::Device& device)
{
    m_keyboardDevices.removeAll(device);
    m_print(QStringLiteral("Keyboard device removed: ") + productName(device));
}

QString HIDEventMonitor::productName(const KeyboardDevices::Device& device)
{
    // Fills in the name for printing and for connectedKeyboards(); the stored device keeps its
    // absent product.
    return device.product.value_or(QStringLiteral("Unknown Device"));
}
