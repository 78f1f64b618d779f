#pragma once

#include <QList>
#include <QString>

#include <optional>

typedef struct _XDisplay Display;

// The keys that type a text on an X server, as a keyboard would: each character by a key whose
// keysym it is at the level the modifiers in effect and Shift (pressed or not) give in the active
// group, so a latched Caps Lock types what it should. A character the keymap lacks goes on a
// key that has no keysym, bound for the while (release() gives it back). The xkb state is read
// once: call it when no modifier but the locks is held. Not thread-safe; one display.
class TextKeymap {
public:
    struct Key {
        int keycode = 0;
        bool shifted = false; // Shift held around it
    };

    explicit TextKeymap(Display* display);
    ~TextKeymap(); // releases what is still bound
    TextKeymap(const TextKeymap&) = delete;
    TextKeymap& operator=(const TextKeymap&) = delete;

    // One key per character (a surrogate pair is one); nothing when a character is a control
    // character, the display has no xkb or no key is left to bind. Nothing is bound then.
    std::optional<QList<Key>> keysFor(const QString& text);
    // The Shift key to hold for shifted keys; 0 when there is none.
    int shiftKeycode() const;
    bool bindsKeys() const { return !m_bound.isEmpty(); }
    // Gives the bound keys their empty mapping back.
    void release();

    // The keysym that types the character (Latin-1 as itself, others in the Unicode range).
    static quint32 keysymFor(char32_t character);

private:
    std::optional<Key> existingKey(quint32 keysym) const;
    std::optional<int> spareKeycode() const;

    Display* m_display;
    struct Xkb;
    Xkb* m_xkb = nullptr;
    QList<int> m_bound;
};
