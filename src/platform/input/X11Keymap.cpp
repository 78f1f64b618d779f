/*
 * Copies the server's XKB keymap into plain arrays and answers every later lookup from them
 * without contacting the server. load() must run first and again after a keymap or group change,
 * since the active group is a snapshot too. Keycode to virtual code goes through the modifier
 * role, then Caps Lock, then the key's position or keysym. The reverse lookups scan those same
 * tables, so both directions follow one set of rules.
 */
#include "X11Keymap.h"

#include "platform/input/VirtualKeyTable.h"
#include "platform/x11/X11PropertyData.h"

#include <QByteArray>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace {

// X keycodes lie in 8 to 255, so a keycode that passes this range check indexes the 256-entry
// tables directly.
constexpr int kMinKeycode = 8;
constexpr int kMaxKeycode = 255;

// The rules file the server's keymap was built with ("evdev", "base", …), from _XKB_RULES_NAMES.
QByteArray rulesName(Display* display)
{
    // The property holds several NUL-separated strings, the rules name first. Asking for the atom
    // with True creates none, so a server without the property gives an empty name.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (property == None
        || XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING, &type,
                              &format, &count, &after, &data) != Success
        || !data)
        return {};
    const QByteArray rules(reinterpret_cast<const char*>(data)); // up to the first NUL
    XFree(data);
    return rules;
}

bool isNumLockKeypadKeysym(KeySym keysym)
{
    return (keysym >= XK_KP_0 && keysym <= XK_KP_9) || keysym == XK_KP_Decimal;
}

} // namespace

bool X11Keymap::load(Display* display)
{
    std::unique_ptr<XkbDescRec, void (*)(XkbDescPtr)> keyboard(
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd),
        [](XkbDescPtr desc) { XkbFreeKeyboard(desc, 0, True); });
    if (!keyboard)
        return false;
    // Cleared only once the new map has arrived: a failed load keeps the old tables, and a
    // successful one leaves no entry of a former keymap behind.
    for (auto& group : m_keysyms)
        group.fill(0);
    m_groupCounts.fill(0);
    m_keypadKeysyms.fill(0);
    for (int keycode = std::max<int>(kMinKeycode, keyboard->min_key_code);
         keycode <= std::min<int>(kMaxKeycode, keyboard->max_key_code); ++keycode) {
        const int groups = std::min<int>(XkbKeyNumGroups(keyboard.get(), keycode), MaxGroups);
        if (groups < 1)
            continue;
        m_groupCounts[keycode] = groups;
        for (int group = 0; group < groups; ++group)
            m_keysyms[group][keycode] = quint32(XkbKeySymEntry(keyboard.get(), keycode, 0, group));
        const KeySym first = m_keysyms[0][keycode];
        // Level 1 of a keypad key is usually its navigation keysym. A key with KP_End there and
        // KP_1 on level 2 stores KP_1, so the keysym mapping sees the digit.
        if (IsKeypadKey(first) && XkbKeyGroupWidth(keyboard.get(), keycode, 0) > 1) {
            const KeySym numLock = XkbKeySymEntry(keyboard.get(), keycode, 1, 0);
            if (isNumLockKeypadKeysym(numLock))
                m_keypadKeysyms[keycode] = quint32(numLock);
        }
    }
    // The keycodes component says it best ("evdev+aliases(qwerty)"); the rules name stands in
    // where a server leaves the component unnamed.
    QByteArray keycodes;
    if (XkbGetNames(display, XkbKeycodesNameMask, keyboard.get()) == Success && keyboard->names)
        keycodes = X11PropertyData::atomName(display, keyboard->names->keycodes);
    m_evdev = keycodes.isEmpty() ? rulesName(display) == "evdev" : keycodes.startsWith("evdev");
    XkbStateRec state{};
    m_activeGroup = XkbGetState(display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    return true;
}

quint32 X11Keymap::keysym(int keycode) const
{
    return keycode >= kMinKeycode && keycode <= kMaxKeycode ? m_keysyms[0][keycode] : 0;
}

quint32 X11Keymap::mappingKeysym(int keycode) const
{
    if (keycode < kMinKeycode || keycode > kMaxKeycode)
        return 0;
    return m_keypadKeysyms[keycode] ? m_keypadKeysyms[keycode] : m_keysyms[0][keycode];
}

std::optional<quint32> X11Keymap::virtualCode(int keycode) const
{
    using namespace VirtualKeyTable;
    // The role comes before the position, so a remapped key acts as what it types. With Control
    // and Caps Lock swapped, the key at the Caps Lock place has a Control keysym and returns here.
    if (const std::optional<quint32> role = modifierRole(keycode))
        return role;
    if (keysym(keycode) == XK_Caps_Lock)
        return CapsLock;
    // With evdev keycodes, keycode 38 becomes evdev code 30, the A position, whatever the layout
    // types there.
    const std::optional<quint32> code = m_evdev ? virtualCodeForEvdev(keycode - X11KeycodeOffset)
                                                : virtualCodeForKeysym(mappingKeysym(keycode));
    // A key at a modifier's place that the keymap made something else is no modifier.
    if (code && (isModifierCode(*code) || *code == CapsLock))
        return std::nullopt;
    return code;
}

std::optional<quint32> X11Keymap::modifierRole(int keycode) const
{
    return VirtualKeyTable::modifierRoleForKeysym(keysym(keycode));
}

std::optional<int> X11Keymap::keycodeForVirtualCode(quint32 virtualCode) const
{
    if (m_evdev) {
        const std::optional<int> evdev = VirtualKeyTable::evdevForVirtualCode(virtualCode);
        // The place counts only if it still maps back to the same code. When the keymap has moved
        // that role elsewhere, the scan below finds the lowest keycode that has it.
        if (evdev && this->virtualCode(*evdev + VirtualKeyTable::X11KeycodeOffset) == virtualCode)
            return *evdev + VirtualKeyTable::X11KeycodeOffset;
    }
    for (int keycode = kMinKeycode; keycode <= kMaxKeycode; ++keycode) {
        if (this->virtualCode(keycode) == virtualCode)
            return keycode;
    }
    return std::nullopt;
}

std::optional<int> X11Keymap::keycodeInGroup(quint32 keysym, int group) const
{
    for (int keycode = kMinKeycode; keycode <= kMaxKeycode; ++keycode) {
        // A key with one group answers for active group 1 as well, because 1 % 1 is 0. Keys
        // without groups are skipped before the modulo, which would divide by zero.
        const int groups = m_groupCounts[keycode];
        // A key with fewer groups wraps the active group into its own range, as XKB does.
        if (groups > 0 && m_keysyms[group % groups][keycode] == keysym)
            return keycode;
    }
    return std::nullopt;
}

std::optional<int> X11Keymap::keycodeForKeysym(quint32 keysym) const
{
    // Zero marks an empty table entry, so searching for it would match a key that types nothing.
    if (keysym == 0)
        return std::nullopt;
    if (const std::optional<int> active = keycodeInGroup(keysym, m_activeGroup))
        return active;
    for (int group = 0; group < MaxGroups; ++group) {
        if (group == m_activeGroup)
            continue;
        if (const std::optional<int> other = keycodeInGroup(keysym, group))
            return other;
    }
    // No group types the keysym, as with a Cyrillic layout alone and a Latin V. Its US position is
    // used instead: evdev code 47 gives keycode 55.
    const std::optional<quint32> code = VirtualKeyTable::virtualCodeForKeysym(keysym);
    const std::optional<int> evdev = code ? VirtualKeyTable::evdevForVirtualCode(*code) : std::nullopt;
    if (m_evdev && evdev)
        return *evdev + VirtualKeyTable::X11KeycodeOffset;
    return std::nullopt;
}
