#pragma once

#include "platform/input/InputMonitor.h"

// An InputMonitor that a test plays events into, as the X11 monitor would deliver them.
class FakeInputMonitor final : public InputMonitor {
public:
    Availability availabilityAnswer{.state = State::Running};
    QList<KeyboardInfo> keyboardList;
    bool functionKeyAvailable = true;
    bool evdevKeycodes = true;
    QList<QList<InjectedKeyGuard::Key>> injected; // what expectInjected() was told

    void flagsChanged(quint32 keyCode, quint32 flags)
    {
        deliver(KeyEvent{.type = KeyEventType::FlagsChanged, .keyCode = keyCode, .modifierFlags = flags});
    }
    void key(KeyEventType type, quint32 keyCode, quint32 flags)
    {
        deliver(KeyEvent{.type = type, .keyCode = keyCode, .modifierFlags = flags});
    }
    void mouse(MouseEventType type, int buttonNumber) { deliver(MouseEvent{.type = type, .buttonNumber = buttonNumber}); }
    void keyInput(const KeyInput& input) { deliver(input); }
    void deviceChange(int sourceId, bool present) { deliverDeviceChange(sourceId, present); }

    Availability availability() const override { return availabilityAnswer; }
    QList<KeyboardInfo> keyboards() override { return keyboardList; }
    bool isFunctionKeyAvailable() const override { return functionKeyAvailable; }
    bool usesEvdevKeycodes() const override { return evdevKeycodes; }
    InjectedKeyGuard::Marker expectInjected(const QList<InjectedKeyGuard::Key>& keys, std::chrono::milliseconds) override
    {
        injected.append(keys);
        return {};
    }
};
