#pragma once

#include <QtGlobal>

#include <optional>

// The system's virtual key codes (the positions of a US keyboard, as the hot-key model numbers
// them: "a" 0, Return 36, Right Command 54, Fn 63, …) against what Linux knows of a key: its evdev
// code (linux/input-event-codes.h; an X server with evdev keycodes reports evdev + 8) and the
// keysym a US layout gives it. Keys without a counterpart on one side have no entry. Pure data.
namespace VirtualKeyTable {

// Virtual codes of the modifier keys.
inline constexpr quint32 RightCommand = 54;
inline constexpr quint32 Command = 55;
inline constexpr quint32 Shift = 56;
inline constexpr quint32 CapsLock = 57;
inline constexpr quint32 Option = 58;
inline constexpr quint32 Control = 59;
inline constexpr quint32 RightShift = 60;
inline constexpr quint32 RightOption = 61;
inline constexpr quint32 RightControl = 62;
inline constexpr quint32 Function = 63;

// KEY_FN: beyond X's keycode range, so only the evdev reader sees it.
inline constexpr int EvdevFunctionKey = 464;
// What X adds to an evdev code.
inline constexpr int X11KeycodeOffset = 8;

std::optional<quint32> virtualCodeForEvdev(int evdevCode);
std::optional<int> evdevForVirtualCode(quint32 virtualCode);
// By the key's unshifted US keysym; keypad digits by their Num Lock keysyms (KP_0 …).
std::optional<quint32> virtualCodeForKeysym(quint32 keysym);
std::optional<quint32> keysymForVirtualCode(quint32 virtualCode);

// The modifier role of a keysym in the current keymap: Shift_L/R, Control_L/R, Alt_L, Alt_R and
// ISO_Level3_Shift (right Option), Super_L/R (Command). Caps_Lock is no role: Caps Lock is the
// locked modifier, not a held key.
std::optional<quint32> modifierRoleForKeysym(quint32 keysym);
bool isModifierCode(quint32 virtualCode);
// The modifier flag of a modifier key (InputMonitor's ShiftFlag, …, FunctionFlag); 0 for others.
quint32 modifierFlag(quint32 virtualCode);

} // namespace VirtualKeyTable
