#pragma once

#include <QtGlobal>

#include <initializer_list>

// The modifier keys a key event holds, with right-hand keys told apart: a left-hand key and a key
// whose side is unknown share one bit. A set over the raw bits, with the usual set algebra.
// The raw values never leave the process.
class ModifierKey {
public:
    constexpr ModifierKey() = default;
    constexpr explicit ModifierKey(quint32 rawValue) : m_rawValue(rawValue) {}
    // The union of the members (an empty list: the empty set).
    constexpr ModifierKey(std::initializer_list<ModifierKey> members)
    {
        for (ModifierKey member : members)
            m_rawValue |= member.m_rawValue;
    }

    static const ModifierKey command;
    static const ModifierKey shift;
    static const ModifierKey capsLock;
    static const ModifierKey option;
    static const ModifierKey control;
    static const ModifierKey function;
    static const ModifierKey rightShift;
    static const ModifierKey rightOption;
    static const ModifierKey rightCommand;
    static const ModifierKey rightControl;
    static const ModifierKey leftCommand;
    static const ModifierKey leftShift;
    static const ModifierKey leftOption;
    static const ModifierKey leftControl;

    constexpr quint32 rawValue() const { return m_rawValue; }
    constexpr bool isEmpty() const { return m_rawValue == 0; }

    constexpr ModifierKey unionWith(ModifierKey other) const { return ModifierKey(m_rawValue | other.m_rawValue); }
    constexpr ModifierKey intersection(ModifierKey other) const { return ModifierKey(m_rawValue & other.m_rawValue); }
    constexpr ModifierKey symmetricDifference(ModifierKey other) const
    {
        return ModifierKey(m_rawValue ^ other.m_rawValue);
    }
    constexpr ModifierKey subtracting(ModifierKey other) const { return ModifierKey(m_rawValue & ~other.m_rawValue); }
    constexpr bool contains(ModifierKey member) const { return (m_rawValue & member.m_rawValue) == member.m_rawValue; }
    constexpr bool isSubset(ModifierKey of) const { return (m_rawValue & ~of.m_rawValue) == 0; }
    constexpr bool isSuperset(ModifierKey of) const { return of.isSubset(*this); }
    constexpr bool isDisjoint(ModifierKey with) const { return (m_rawValue & with.m_rawValue) == 0; }

    // Whether the member was absent before (insert) or present before (remove).
    bool insert(ModifierKey member);
    bool remove(ModifierKey member);

    constexpr bool operator==(const ModifierKey&) const = default;

private:
    quint32 m_rawValue = 0;
};

inline constexpr ModifierKey ModifierKey::command(0x100);
inline constexpr ModifierKey ModifierKey::shift(0x200);
inline constexpr ModifierKey ModifierKey::capsLock(0x400);
inline constexpr ModifierKey ModifierKey::option(0x800);
inline constexpr ModifierKey ModifierKey::control(0x1000);
inline constexpr ModifierKey ModifierKey::function(0x20000);
inline constexpr ModifierKey ModifierKey::rightShift(0x40000);
inline constexpr ModifierKey ModifierKey::rightOption(0x80000);
inline constexpr ModifierKey ModifierKey::rightCommand(0x100000);
inline constexpr ModifierKey ModifierKey::rightControl(0x200000); // a bit no other member uses
inline constexpr ModifierKey ModifierKey::leftCommand = ModifierKey::command;
inline constexpr ModifierKey ModifierKey::leftShift = ModifierKey::shift;
inline constexpr ModifierKey ModifierKey::leftOption = ModifierKey::option;
inline constexpr ModifierKey ModifierKey::leftControl = ModifierKey::control;
