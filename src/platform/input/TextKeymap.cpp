/*
 * Finds the key presses that produce a text, using a copy of the server's keymap taken in the
 * constructor. keysFor() looks for each character in that copy through existingKey(), and failing
 * that writes its keysym onto an empty key from spareKeycode(). Such keys are recorded in m_bound
 * until release() empties them again. The copy is not refreshed after a binding, so both the
 * search for spare keys and the reuse of a repeated character rely on their own records.
 */
#include "TextKeymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

// The header names this type without defining it, which keeps the X11 headers out. existingKey()
// and spareKeycode() use it unchecked; keysFor() tests for null first.
struct TextKeymap::Xkb {
    XkbDescPtr description = nullptr;
    unsigned modifiers = 0; // in effect now: the locks
    int group = 0;
};

namespace {

// The shift level the modifiers select on the key's type in that group.
int levelOf(XkbDescPtr xkb, int keycode, int group, unsigned modifiers)
{
    const XkbKeyTypePtr type = XkbKeyKeyType(xkb, keycode, group);
    for (int i = 0; i < type->map_count; ++i) {
        const XkbKTMapEntryRec& entry = type->map[i];
        // Modifiers the type does not use are masked off: with a type mask of Shift (1), Shift and
        // Lock together (3) reduce to 1 and still match the Shift entry.
        if (entry.active && (modifiers & type->mods.mask) == entry.mods.mask)
            return entry.level;
    }
    return 0;
}

} // namespace

TextKeymap::TextKeymap(Display* display)
    : m_display(display)
{
    XkbDescPtr description = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd);
    XkbStateRec state{};
    if (!description)
        return;
    // Without the state the keymap is freed and m_xkb stays null, so keysFor() returns nothing.
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        XkbFreeKeyboard(description, 0, True);
        return;
    }
    m_xkb = new Xkb{.description = description, .modifiers = state.locked_mods, .group = state.group};
}

TextKeymap::~TextKeymap()
{
    // Talks to the server if keys are still bound, so the display must be open at this point.
    release();
    if (m_xkb)
        XkbFreeKeyboard(m_xkb->description, 0, True);
    delete m_xkb;
}

quint32 TextKeymap::keysymFor(char32_t character)
{
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return quint32(character);
    // U+20AC becomes 0x010020ac, while U+00E9 is returned above as 0xe9.
    return 0x01000000 | quint32(character);
}

std::optional<TextKeymap::Key> TextKeymap::existingKey(quint32 keysym) const
{
    XkbDescPtr xkb = m_xkb->description;
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        const int groups = XkbKeyNumGroups(xkb, keycode);
        if (groups == 0)
            continue;
        // A key with fewer groups than the active one is read in its first group.
        const int group = m_xkb->group < groups ? m_xkb->group : 0;
        // Unshifted is tried first, so Shift is asked for only when the plain press gives another
        // symbol.
        for (const bool shifted : {false, true}) {
            const unsigned modifiers = m_xkb->modifiers | (shifted ? ShiftMask : 0);
            const int level = levelOf(xkb, keycode, group, modifiers);
            if (level < XkbKeyGroupWidth(xkb, keycode, group) && XkbKeySymEntry(xkb, keycode, level, group) == keysym)
                return Key{.keycode = keycode, .shifted = shifted};
        }
    }
    return std::nullopt;
}

std::optional<int> TextKeymap::spareKeycode() const
{
    XkbDescPtr xkb = m_xkb->description;
    // From the top: the keys there are the least likely to be on a real keyboard.
    for (int keycode = xkb->max_key_code; keycode >= xkb->min_key_code; --keycode) {
        if (XkbKeyNumGroups(xkb, keycode) == 0 && !m_bound.contains(keycode))
            return keycode;
    }
    return std::nullopt;
}

std::optional<QList<TextKeymap::Key>> TextKeymap::keysFor(const QString& text)
{
    if (!m_xkb)
        return std::nullopt;
    QList<Key> keys;
    QList<std::pair<quint32, int>> bound; // keysym and keycode, for this text
    for (const char32_t character : text.toUcs4()) {
        // Tab and newline are among these, so one of them refuses the whole text. release() also
        // gives back keys bound by earlier calls.
        if (character < 0x20 || (character >= 0x7f && character <= 0x9f)) {
            release();
            return std::nullopt;
        }
        const quint32 keysym = keysymFor(character);
        if (const std::optional<Key> key = existingKey(keysym)) {
            keys.append(*key);
            continue;
        }
        // A repeated character shares its key, so "keys left" is counted per distinct character
        // within this call.
        const auto same = std::find_if(bound.begin(), bound.end(), [&](const auto& b) { return b.first == keysym; });
        if (same != bound.end()) {
            keys.append(Key{.keycode = same->second});
            continue;
        }
        const std::optional<int> spare = spareKeycode();
        if (!spare) {
            release();
            return std::nullopt;
        }
        // The same keysym on both levels: no lock or Shift changes it.
        KeySym symbols[2] = {keysym, keysym};
        XChangeKeyboardMapping(m_display, *spare, 2, symbols, 1);
        m_bound.append(*spare);
        bound.append({keysym, *spare});
        keys.append(Key{.keycode = *spare});
    }
    // Waits until the server has processed the new mappings, so they are in force before the
    // caller sends the keys.
    if (!m_bound.isEmpty())
        XSync(m_display, False);
    return keys;
}

int TextKeymap::shiftKeycode() const
{
    const KeyCode keycode = XKeysymToKeycode(m_display, XK_Shift_L);
    return keycode != 0 ? keycode : XKeysymToKeycode(m_display, XK_Shift_R);
}

void TextKeymap::release()
{
    if (m_bound.isEmpty())
        return;
    KeySym none[2] = {NoSymbol, NoSymbol};
    for (const int keycode : m_bound)
        XChangeKeyboardMapping(m_display, keycode, 2, none, 1);
    XSync(m_display, False);
    m_bound.clear();
}
