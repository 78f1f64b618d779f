#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <optional>

// The keys a shortcut may name, by their virtual key codes (the positions of a US keyboard).
// Keys compare and hash by their code. C++ keywords get a trailing underscore (return_, delete_).
enum class KeyCode : quint32 {
    a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9, b = 11, q = 12, w = 13, e = 14, r = 15,
    y = 16, t = 17, one = 18, two = 19, three = 20, four = 21, six = 22, five = 23, equal = 24, nine = 25,
    seven = 26, minus = 27, eight = 28, zero = 29, rightBracket = 30, o = 31, u = 32, leftBracket = 33, i = 34,
    p = 35, l = 37, j = 38, quote = 39, k = 40, semicolon = 41, backslash = 42, comma = 43, slash = 44, n = 45,
    m = 46, period = 47, grave = 50, keypadDecimal = 65, keypadMultiply = 67, keypadPlus = 69, keypadClear = 71,
    keypadDivide = 75, keypadEnter = 76, keypadMinus = 78, keypadEquals = 81, keypad0 = 82, keypad1 = 83,
    keypad2 = 84, keypad3 = 85, keypad4 = 86, keypad5 = 87, keypad6 = 88, keypad7 = 89, keypad8 = 91,
    keypad9 = 92, return_ = 36, tab = 48, space = 49, delete_ = 51, escape = 53, command = 55,
    rightCommand = 54, shift = 56, capsLock = 57, option = 58, control = 59, rightShift = 60, rightOption = 61,
    rightControl = 62, function = 63, f17 = 64, volumeUp = 72, volumeDown = 73, mute = 74, f18 = 79, f19 = 80,
    f20 = 90, f5 = 96, f6 = 97, f7 = 98, f3 = 99, f8 = 100, f9 = 101, f11 = 103, f13 = 105, f16 = 106,
    f14 = 107, f10 = 109, f12 = 111, f15 = 113, help = 114, home = 115, pageUp = 116, forwardDelete = 117,
    f4 = 118, end = 119, f2 = 120, pageDown = 121, f1 = 122, leftArrow = 123, rightArrow = 124,
    downArrow = 125, upArrow = 126,
};

// The key with that code; none above 126 or for the codes no key has (10, 52, 66, …).
std::optional<KeyCode> keyCodeFromRawValue(quint32 rawValue);

inline size_t qHash(KeyCode key, size_t seed = 0) noexcept
{
    return ::qHash(quint32(key), seed);
}
