/*
 * Copies the server's key bitmap once and answers from the copy: keycode 50 is bit 2 of byte 6.
 */
#include "HeldKeys.h"

#include <X11/Xlib.h>

HeldKeys HeldKeys::query(Display* display)
{
    HeldKeys held;
    XQueryKeymap(display, held.m_bits.data());
    return held;
}

bool HeldKeys::isDown(int keycode) const
{
    return keycode >= 0 && keycode < 256 && (static_cast<unsigned char>(m_bits[keycode / 8]) >> (keycode % 8)) & 1;
}
