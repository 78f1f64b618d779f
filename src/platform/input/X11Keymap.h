#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

typedef struct _XDisplay Display;

// The parts of an X server's keymap that our key mapping uses: the keysym of each keycode and
// whether the keycodes are evdev's. With evdev keycodes a key's virtual code follows from its
// position (keycode − 8 is its evdev code); with others, from its keysym. Modifier roles always
// follow the keysym, so remapping options (ctrl:swapcaps, …) are honoured. Not thread-safe.
// The keymap's groups (layouts such as "ru,us") are read too, with the group active when loaded.
class X11Keymap {
public:
    // Reads the server's current keymap and active group; false when the connection has no XKB.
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
    // The key typing the keysym without Shift in the active group, else in another group, else the
    // key at the keysym's US position (evdev keycodes only): what applications match shortcuts
    // such as Control+V against.
    std::optional<int> keycodeForKeysym(quint32 keysym) const;

private:
    quint32 mappingKeysym(int keycode) const;

    static constexpr int MaxGroups = 4;

    std::optional<int> keycodeInGroup(quint32 keysym, int group) const;

    std::array<std::array<quint32, 256>, MaxGroups> m_keysyms{}; // level 1 of each group
    std::array<int, 256> m_groupCounts{};       // the groups each key has
    std::array<quint32, 256> m_keypadKeysyms{}; // the Num Lock level of keypad keys, else 0
    int m_activeGroup = 0;
    bool m_evdev = true;
};
