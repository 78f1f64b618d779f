/*
 * Translates between virtual key codes, evdev key codes and X keysyms, and tells which virtual
 * codes are modifiers and which flag each sets. The four lookups scan one table, kRows, through
 * find() with a different condition each, so a new key needs just a row there.
 * modifierRoleForKeysym() combines the keysym lookup with isModifierCode(). Virtual code 0 is a
 * real key (KEY_A), which is why a failed lookup is an empty optional and not 0.
 */
#include "VirtualKeyTable.h"

#include "platform/input/InputMonitor.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <linux/input-event-codes.h>


namespace VirtualKeyTable {

namespace {

// A 0 in evdevCode or keysym marks a code the key does not have. The lookups must keep such a 0
// from matching or being returned as a result.
struct Row {
    quint32 virtualCode;
    int evdevCode; // 0: reached by keysym only
    // 0 in the Function row, which is reached by evdev code only.
    quint32 keysym;
};

// One row per virtual key, by US position.
constexpr Row kRows[] = {
    {0, KEY_A, XK_a}, {1, KEY_S, XK_s}, {2, KEY_D, XK_d}, {3, KEY_F, XK_f}, {4, KEY_H, XK_h},
    {5, KEY_G, XK_g}, {6, KEY_Z, XK_z}, {7, KEY_X, XK_x}, {8, KEY_C, XK_c}, {9, KEY_V, XK_v},
    {11, KEY_B, XK_b}, {12, KEY_Q, XK_q}, {13, KEY_W, XK_w}, {14, KEY_E, XK_e}, {15, KEY_R, XK_r},
    {16, KEY_Y, XK_y}, {17, KEY_T, XK_t}, {18, KEY_1, XK_1}, {19, KEY_2, XK_2}, {20, KEY_3, XK_3},
    {21, KEY_4, XK_4}, {22, KEY_6, XK_6}, {23, KEY_5, XK_5}, {24, KEY_EQUAL, XK_equal}, {25, KEY_9, XK_9},
    {26, KEY_7, XK_7}, {27, KEY_MINUS, XK_minus}, {28, KEY_8, XK_8}, {29, KEY_0, XK_0},
    {30, KEY_RIGHTBRACE, XK_bracketright}, {31, KEY_O, XK_o}, {32, KEY_U, XK_u},
    {33, KEY_LEFTBRACE, XK_bracketleft}, {34, KEY_I, XK_i}, {35, KEY_P, XK_p}, {36, KEY_ENTER, XK_Return},
    {37, KEY_L, XK_l}, {38, KEY_J, XK_j}, {39, KEY_APOSTROPHE, XK_apostrophe}, {40, KEY_K, XK_k},
    {41, KEY_SEMICOLON, XK_semicolon}, {42, KEY_BACKSLASH, XK_backslash}, {43, KEY_COMMA, XK_comma},
    {44, KEY_SLASH, XK_slash}, {45, KEY_N, XK_n}, {46, KEY_M, XK_m}, {47, KEY_DOT, XK_period},
    {48, KEY_TAB, XK_Tab}, {49, KEY_SPACE, XK_space}, {50, KEY_GRAVE, XK_grave},
    {51, KEY_BACKSPACE, XK_BackSpace}, {53, KEY_ESC, XK_Escape},
    {RightCommand, KEY_RIGHTMETA, XK_Super_R}, {Command, KEY_LEFTMETA, XK_Super_L},
    {Shift, KEY_LEFTSHIFT, XK_Shift_L}, {CapsLock, KEY_CAPSLOCK, XK_Caps_Lock}, {Option, KEY_LEFTALT, XK_Alt_L},
    {Control, KEY_LEFTCTRL, XK_Control_L}, {RightShift, KEY_RIGHTSHIFT, XK_Shift_R},
    {RightOption, KEY_RIGHTALT, XK_Alt_R}, {RightOption, 0, XK_ISO_Level3_Shift},
    {RightControl, KEY_RIGHTCTRL, XK_Control_R}, {Function, KEY_FN, 0},
    {64, KEY_F17, XK_F17}, {65, KEY_KPDOT, XK_KP_Decimal}, {67, KEY_KPASTERISK, XK_KP_Multiply},
    {69, KEY_KPPLUS, XK_KP_Add}, {71, KEY_NUMLOCK, XK_Num_Lock}, {72, KEY_VOLUMEUP, XF86XK_AudioRaiseVolume},
    {73, KEY_VOLUMEDOWN, XF86XK_AudioLowerVolume}, {74, KEY_MUTE, XF86XK_AudioMute},
    {75, KEY_KPSLASH, XK_KP_Divide}, {76, KEY_KPENTER, XK_KP_Enter}, {78, KEY_KPMINUS, XK_KP_Subtract},
    {79, KEY_F18, XK_F18}, {80, KEY_F19, XK_F19}, {81, KEY_KPEQUAL, XK_KP_Equal}, {82, KEY_KP0, XK_KP_0},
    {83, KEY_KP1, XK_KP_1}, {84, KEY_KP2, XK_KP_2}, {85, KEY_KP3, XK_KP_3}, {86, KEY_KP4, XK_KP_4},
    {87, KEY_KP5, XK_KP_5}, {88, KEY_KP6, XK_KP_6}, {89, KEY_KP7, XK_KP_7}, {90, KEY_F20, XK_F20},
    {91, KEY_KP8, XK_KP_8}, {92, KEY_KP9, XK_KP_9}, {96, KEY_F5, XK_F5}, {97, KEY_F6, XK_F6},
    {98, KEY_F7, XK_F7}, {99, KEY_F3, XK_F3}, {100, KEY_F8, XK_F8}, {101, KEY_F9, XK_F9},
    {103, KEY_F11, XK_F11}, {105, KEY_F13, XK_F13}, {106, KEY_F16, XK_F16}, {107, KEY_F14, XK_F14},
    {109, KEY_F10, XK_F10}, {111, KEY_F12, XK_F12}, {113, KEY_F15, XK_F15}, {114, KEY_INSERT, XK_Insert},
    {115, KEY_HOME, XK_Home}, {116, KEY_PAGEUP, XK_Prior}, {117, KEY_DELETE, XK_Delete}, {118, KEY_F4, XK_F4},
    {119, KEY_END, XK_End}, {120, KEY_F2, XK_F2}, {121, KEY_PAGEDOWN, XK_Next}, {122, KEY_F1, XK_F1},
    {123, KEY_LEFT, XK_Left}, {124, KEY_RIGHT, XK_Right}, {125, KEY_DOWN, XK_Down}, {126, KEY_UP, XK_Up},
};

// The first matching row wins, so row order matters where a virtual code appears twice:
// RightOption yields XK_Alt_R because that row stands before the XK_ISO_Level3_Shift one. The
// pointer leads into the constant table and stays valid.
template <typename Match>
const Row* find(Match match)
{
    for (const Row& row : kRows) {
        if (match(row))
            return &row;
    }
    return nullptr;
}

} // namespace

std::optional<quint32> virtualCodeForEvdev(int evdevCode)
{
    // Without this, 0 would match the keysym-only row and come back as RightOption.
    if (evdevCode <= 0)
        return std::nullopt;
    const Row* row = find([evdevCode](const Row& r) { return r.evdevCode == evdevCode; });
    return row ? std::optional(row->virtualCode) : std::nullopt;
}

std::optional<int> evdevForVirtualCode(quint32 virtualCode)
{
    // Rows without an evdev code are skipped, so the result is never 0, whatever the order of a
    // key's rows.
    const Row* row = find([virtualCode](const Row& r) { return r.virtualCode == virtualCode && r.evdevCode; });
    return row ? std::optional(row->evdevCode) : std::nullopt;
}

std::optional<quint32> virtualCodeForKeysym(quint32 keysym)
{
    // 0 would otherwise match the Function row.
    if (keysym == 0)
        return std::nullopt;
    // Compared exactly, and the letter rows hold lower-case keysyms: XK_a gives 0, XK_A gives
    // nothing.
    const Row* row = find([keysym](const Row& r) { return r.keysym == keysym; });
    return row ? std::optional(row->virtualCode) : std::nullopt;
}

std::optional<quint32> keysymForVirtualCode(quint32 virtualCode)
{
    // Function has no keysym, so it gives nothing here although evdevForVirtualCode() knows it.
    const Row* row = find([virtualCode](const Row& r) { return r.virtualCode == virtualCode && r.keysym; });
    return row ? std::optional(row->keysym) : std::nullopt;
}

std::optional<quint32> modifierRoleForKeysym(quint32 keysym)
{
    // XK_ISO_Level3_Shift passes as RightOption; XK_Caps_Lock has a virtual code but is turned
    // down by isModifierCode().
    const std::optional<quint32> code = virtualCodeForKeysym(keysym);
    if (!code || !isModifierCode(*code))
        return std::nullopt;
    return code;
}

bool isModifierCode(quint32 virtualCode)
{
    // A range test: a modifier constant numbered outside RightCommand to Function would be missed.
    // Caps Lock lies within the range and is taken out, being a lock whose state
    // ModifierKeyTracker follows through setCapsLock().
    return virtualCode >= RightCommand && virtualCode <= Function && virtualCode != CapsLock;
}

quint32 modifierFlag(quint32 virtualCode)
{
    // Left and right keys share a flag, so the flags of several held keys can be combined with OR,
    // but a flag alone does not tell which side is down.
    switch (virtualCode) {
    case Shift:
    case RightShift:
        return InputMonitor::ShiftFlag;
    case Control:
    case RightControl:
        return InputMonitor::ControlFlag;
    case Option:
    case RightOption:
        return InputMonitor::OptionFlag;
    case Command:
    case RightCommand:
        return InputMonitor::CommandFlag;
    case Function:
        return InputMonitor::FunctionFlag;
    // Caps Lock ends here too; ModifierKeyTracker::flags() adds its flag from the lock state
    // instead.
    default:
        return 0;
    }
}

} // namespace VirtualKeyTable
