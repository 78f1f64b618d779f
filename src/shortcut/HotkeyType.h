#pragma once

#include "shortcut/ModifierKey.h"

#include <QList>
#include <QString>

// One of the seven hold-to-talk key types: the number the registry takes, the name the settings
// store, the modifiers its shortcut holds, the label of the registry's default lines and the
// status menu's symbol. The one table of them all; the menus list them in its order.
struct HotkeyType {
    int number = -1;
    QString name;      // "fn_shift"
    ModifierKey modifiers;
    QString lineLabel; // "Fn+Shift" of "Fn+Shift 按下"
    QString symbol;    // the status menu row's symbol
    bool needsFunctionKey = false; // Fn reaches us only through a readable keyboard device

    // In menu order: fn, fn_shift, ctrl_shift, left_option, right_command, left_control,
    // right_control.
    static const QList<HotkeyType>& all();
    // The type of that registry number or stored name (exact case); none outside the table.
    static const HotkeyType* withNumber(int number);
    static const HotkeyType* named(const QString& name);
};
