#pragma once

#include <array>

typedef struct _XDisplay Display;

// The keys an X server holds down at one moment (XQueryKeymap): one bit per keycode.
class HeldKeys {
public:
    static HeldKeys query(Display* display);

    // False for a keycode outside 0–255.
    bool isDown(int keycode) const;

private:
    std::array<char, 32> m_bits{};
};
