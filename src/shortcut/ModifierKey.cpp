/*
 * Changes the set in place; both methods test membership first, because the answer is lost once
 * the bits change.
 */
#include "ModifierKey.h"

bool ModifierKey::insert(ModifierKey member)
{
    const bool wasAbsent = !contains(member);
    m_rawValue |= member.m_rawValue;
    return wasAbsent;
}

bool ModifierKey::remove(ModifierKey member)
{
    // contains() needs all bits of member: removing shift and control from a set with only shift
    // clears 0x200 yet returns false.
    const bool wasPresent = contains(member);
    m_rawValue &= ~member.m_rawValue;
    return wasPresent;
}
