#pragma once

#include "shortcut/Shortcut.h"
#include "support/FakeInputMonitor.h"

// A hot-key registry in place of the shared one while it lives, on a machine whose Fn can be read
// or not, as the test says: what the readers of the key in effect are answered. It registers
// nothing.
struct SharedHotkeyRegistry {
    explicit SharedHotkeyRegistry(bool functionKeyReadable)
    {
        monitor.functionKeyAvailable = functionKeyReadable;
        previous = Shortcut::replaceSharedForTesting(&registry);
    }
    ~SharedHotkeyRegistry() { Shortcut::replaceSharedForTesting(previous); }
    SharedHotkeyRegistry(const SharedHotkeyRegistry&) = delete;
    SharedHotkeyRegistry& operator=(const SharedHotkeyRegistry&) = delete;

    FakeInputMonitor monitor;
    Shortcut registry{{.monitor = &monitor}};
    Shortcut* previous = nullptr;
};
