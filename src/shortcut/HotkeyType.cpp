/*
 * Holds the key type table and searches it by number or by name. Both lookups scan the one static
 * list and hand out pointers into it, which callers must not delete; they stay valid while the
 * program runs because the list is const.
 */
#include "HotkeyType.h"

#include <algorithm>

const QList<HotkeyType>& HotkeyType::all()
{
    // The numbers do not follow the rows: fn comes first but has number 2, so a row index must not
    // serve as a type number. A braced pair of modifiers becomes their union: fn_shift holds
    // 0x20000 | 0x200 = 0x20200.
    static const QList<HotkeyType> types = {
        {2, QStringLiteral("fn"), ModifierKey::function, QStringLiteral("fn"), QStringLiteral("fn"), true},
        {0, QStringLiteral("fn_shift"), {ModifierKey::function, ModifierKey::shift}, QStringLiteral("Fn+Shift"),
         QStringLiteral("fn"), true},
        {1, QStringLiteral("ctrl_shift"), {ModifierKey::control, ModifierKey::shift}, QStringLiteral("ctrl+Shift"),
         QStringLiteral("control"), false},
        {3, QStringLiteral("left_option"), ModifierKey::option, QStringLiteral("left option"), QStringLiteral("option"),
         false},
        {4, QStringLiteral("right_command"), ModifierKey::rightCommand, QStringLiteral("right command"),
         QStringLiteral("command"), false},
        {5, QStringLiteral("left_control"), ModifierKey::control, QStringLiteral("left control"),
         QStringLiteral("control"), false},
        {6, QStringLiteral("right_control"), ModifierKey::rightControl, QStringLiteral("right control"),
         QStringLiteral("control"), false},
    };
    return types;
}

// withNumber(6) points to the right_control row; 7, or the -1 of a default HotkeyType, gives null,
// so callers must test the result.
const HotkeyType* HotkeyType::withNumber(int number)
{
    const QList<HotkeyType>& types = all();
    const auto found = std::find_if(types.begin(), types.end(), [number](const HotkeyType& type) { return type.number == number; });
    return found == types.end() ? nullptr : &*found;
}

const HotkeyType* HotkeyType::named(const QString& name)
{
    const QList<HotkeyType>& types = all();
    const auto found = std::find_if(types.begin(), types.end(), [&name](const HotkeyType& type) { return type.name == name; });
    return found == types.end() ? nullptr : &*found;
}
