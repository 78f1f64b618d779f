/*
 * Turns a raw number into a KeyCode only when an enumerator has that value, since the cast itself
 * checks nothing.
 */
#include "KeyCode.h"

#include <algorithm>
#include <iterator>

std::optional<KeyCode> keyCodeFromRawValue(quint32 rawValue)
{
    // The codes from 0 to 126 without an enumerator; a key added to KeyCode at one of them must
    // leave this list.
    static constexpr quint32 kHoles[] = {10, 52, 66, 68, 70, 77, 93, 94, 95, 102, 104, 108, 110, 112};
    if (rawValue > 126 || std::find(std::begin(kHoles), std::end(kHoles), rawValue) != std::end(kHoles))
        return std::nullopt;
    return KeyCode(rawValue);
}
