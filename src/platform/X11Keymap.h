#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

typedef struct _XDisplay Display;

// The parts of an X server's keymap that our key mapping uses: the keysym of each keycode and
// whether the keycodes are evdev's. With evdev keycodes a key's virtual code follows from its
// position (keycode − 8 is its evdev code); with others, from its keysym. Modifier roles always
// follow the keysym, so remapping options (ctrl:swapcaps, …) are honoured. Not thread-safe.
class X11Keymap {
public:
    // Reads the server's current keymap; false when the connection has no XKB.
    bool load(Display* display);

    bool usesEvdevKeycodes() const { return m_evdev; }
    // Level 1 of group 1; 0 for none.
    quint32 keysym(int keycode) const;
    // The key's virtual code: a modifier's role, Caps Lock (57), else its place or keysym.
    std::optional<quint32> virtualCode(int keycode) const;
    // Set for the keys whose press and release change the modifier flags.
    std::optional<quint32> modifierRole(int keycode) const;
    // The key that virtualCode() maps to the code (its own place first); none for Fn.
    std::optional<int> keycodeForVirtualCode(quint32 virtualCode) const;

private:
    quint32 mappingKeysym(int keycode) const;

    std::array<quint32, 256> m_keysyms{};       // level 1
    std::array<quint32, 256> m_keypadKeysyms{}; // the Num Lock level of keypad keys, else 0
    bool m_evdev = true;
};
