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
    // A key that is no modifier; going down, it is a press first.
    void key(KeyEventType type, quint32 keyCode, quint32 flags)
    {
        if (type == KeyEventType::KeyDown)
            press(PressKind::Key);
        deliver(KeyEvent{.type = type, .keyCode = keyCode, .modifierFlags = flags});
    }
    // One of the "other" buttons; going down, it is a press first.
    void mouse(MouseEventType type, int buttonNumber)
    {
        if (type == MouseEventType::OtherMouseDown)
            press(PressKind::Button);
        deliver(MouseEvent{.type = type, .buttonNumber = buttonNumber});
    }
    // A press alone: a key without a virtual code, the left or right button, a step of the wheel.
    void press(PressKind kind) { deliverPress(Press{.kind = kind}); }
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
