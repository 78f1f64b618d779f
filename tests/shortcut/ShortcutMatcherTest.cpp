// The matcher on a fake event source: the events are what the X11 monitor delivers (virtual key
// codes, device-independent flags), the handlers those of the key-type registry.
#include "shortcut/ShortcutManagerShortcut.h"
#include "support/FakeInputMonitor.h"
#include "shortcut/ShortcutTestStack.h"

#include <gtest/gtest.h>

namespace {

// Short names for the flags, to keep the tables readable. A flag does not tell left from right:
// Control and Right Control both send C, and only the key code of the event tells them apart.
constexpr quint32 F = InputMonitor::FunctionFlag;
constexpr quint32 S = InputMonitor::ShiftFlag;
constexpr quint32 C = InputMonitor::ControlFlag;
constexpr quint32 O = InputMonitor::OptionFlag;
constexpr quint32 M = InputMonitor::CommandFlag;
constexpr quint32 L = InputMonitor::CapsLockFlag;

// Virtual codes of the keys whose transitions the rows play.
constexpr quint32 kFn = 63, kShift = 56, kRightShift = 60, kControl = 59, kRightControl = 62, kOption = 58,
                  kRightCommand = 54, kCapsLock = 57;

// The stack is built on the monitor, so the monitor is declared first; members are destroyed in
// reverse order, which keeps it alive until the stack is gone.
class ShortcutMatcherTest : public ::testing::Test {
protected:
    FakeInputMonitor m_monitor;
    ShortcutTestStack m_stack{m_monitor};
};

} // namespace

TEST_F(ShortcutMatcherTest, ModifierTransitionsRunTheHandlersTheTableSays)
{
    // One modifier event and the calls it must cause. The flags are the whole state after it, not
    // the change: lifting Shift while Fn stays down is kShift with F.
    struct Step {
        quint32 keyCode;
        quint32 flags; // after the transition
        QStringList calls;
    };
    // The key types are registered in the order given, which is also the order their handlers run
    // in.
    struct Case {
        const char* name;
        QList<int> keyTypes;
        QList<Step> steps;
    };
    // The key types by the keys that fire them in the rows below: 0 is Fn+Shift, 1 Control+Shift,
    // 2 Fn, 3 Option, 4 Right Command, 5 Control and 6 Right Control.
    const QStringList none;
    const QStringList down0{QStringLiteral("0 down")};
    // A press needs exactly the keys of its type. A further modifier gives "join" instead of "up",
    // and nothing presses again until all keys are lifted. If no press ran, lifting down to the
    // exact set does press: Fn, Control and Shift held, then Control lifted, gives "0 down". Only
    // the event's own key has a side, so Shift joining a held Right Control looks like
    // Control+Shift; the interrupted press is what keeps type 1 quiet.
    const Case cases[] = {
        {"Fn then Shift presses; lifting Shift releases; lifting Fn then does nothing",
         {0},
         {{kFn, F, none}, {kShift, F | S, down0}, {kShift, F, {QStringLiteral("0 up")}}, {kFn, 0, none}}},
        {"Shift then Fn presses on the Fn event", {0}, {{kShift, S, none}, {kFn, F | S, down0}}},
        {"Fn then Right Shift reports the right Shift: nothing", {0}, {{kFn, F, none}, {kRightShift, F | S, none}}},
        {"Control joining the held keys interrupts the press; lifted, it presses nothing",
         {0},
         {{kFn, F, none}, {kShift, F | S, down0}, {kControl, F | S | C, {QStringLiteral("0 join")}}, {kControl, F | S, none}}},
        {"Fn, Control and Shift held, Control lifted: the press",
         {0},
         {{kFn, F, none}, {kControl, F | C, none}, {kShift, F | C | S, none}, {kControl, F | S, down0}}},
        {"With Caps Lock engaged nothing presses, and a release whose press never ran does nothing",
         {0, 6},
         {{kCapsLock, L, none}, {kFn, F | L, none}, {kShift, F | S | L, none}, {kShift, F | L, none},
          {kFn, L, none}, {kRightControl, C | L, none}, {kRightControl, L, none}}},
        {"Caps Lock engaged while held releases nothing; lifting a key then releases",
         {0},
         {{kFn, F, none}, {kShift, F | S, down0}, {kCapsLock, F | S | L, none},
          {kShift, F | L, {QStringLiteral("0 up")}}}},
        {"Right Command presses; another modifier joining interrupts it; lifting that presses nothing",
         {4},
         {{kRightCommand, M, {QStringLiteral("4 down")}}, {kShift, M | S, {QStringLiteral("4 join")}}, {kShift, M, none}}},
        {"Option held and a Shift tap: interrupted, and pressed again only from nothing held",
         {3},
         {{kOption, O, {QStringLiteral("3 down")}}, {kShift, O | S, {QStringLiteral("3 join")}}, {kShift, O, none},
          {kOption, 0, none}, {kOption, O, {QStringLiteral("3 down")}}}},
        {"Shift joining a held Right Control interrupts it and starts no assistant; from nothing held it does",
         {6, 1},
         {{kRightControl, C, {QStringLiteral("6 down")}}, {kShift, C | S, {QStringLiteral("6 join")}}, {kShift, C, none},
          {kRightControl, 0, none}, {kControl, C, none}, {kShift, C | S, {QStringLiteral("1 down")}}}},
        {"The assistant's keys left over from the general key's do not press it",
         {0, 1},
         {{kFn, F, none}, {kShift, F | S, down0}, {kControl, F | S | C, {QStringLiteral("0 join")}}, {kFn, S | C, none}}},
        {"A type registered twice, and two shortcuts of one set: both run, in order",
         {5, 5},
         {{kControl, C, {QStringLiteral("5 down"), QStringLiteral("5 down")}},
          {kControl, 0, {QStringLiteral("5 up"), QStringLiteral("5 up")}}}},
        {"The general and the assistant key: Control+Shift fires only the second",
         {0, 1},
         {{kControl, C, none}, {kShift, C | S, {QStringLiteral("1 down")}}, {kShift, C, {QStringLiteral("1 up")}}}},
        {"Fn alone fires only type 2, Right Control alone only type 6",
         {2, 6},
         {{kFn, F, {QStringLiteral("2 down")}}, {kFn, 0, {QStringLiteral("2 up")}},
          {kRightControl, C, {QStringLiteral("6 down")}}, {kRightControl, 0, {QStringLiteral("6 up")}}}},
        {"Key types 7 and -1 register nothing", {7, -1}, {{kControl, C, none}, {kFn, C | F, none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one stack, so the types of the row before are withdrawn first.
        m_stack.registry.unregisterAll();
        // A row may end with keys still down. This event clears them, and comes before the new
        // types are registered so that it can run none of their handlers.
        m_monitor.flagsChanged(kShift, 0); // nothing held
        for (int keyType : c.keyTypes)
            m_stack.registerNoted(keyType);
        // Drops whatever was noted before the first step, so that each comparison covers one event
        // only.
        m_stack.takeCalls();
        for (const Step& step : c.steps) {
            m_monitor.flagsChanged(step.keyCode, step.flags);
            EXPECT_EQ(m_stack.takeCalls(), step.calls) << "after code " << step.keyCode << ", flags " << std::hex
                                                       << step.flags;
        }
    }
    // Holds because the last row registers only 7 and -1, which add nothing. A row put after it
    // with a real key type would leave that shortcut listed here.
    EXPECT_TRUE(m_stack.registry.shortcuts().isEmpty());
}

TEST_F(ShortcutMatcherTest, AKeyJoiningAPressCancelsItUntilItsKeysAreUp)
{
    // What a step plays. Unlike the table above, this one mixes modifiers with ordinary keys and
    // buttons, which cancel a press rather than join it.
    enum class Type {
        FlagsChanged, // a modifier's transition
        KeyDown,      // a key that is none
        KeyUp,
        CodelessKey,  // a key without a virtual code going down (Print, a media key)
        Button,       // a click or a wheel step
    };
    // For CodelessKey and Button the code and flags are not sent; they only appear in the failure
    // message and show the reader what is held.
    struct Step {
        Type type;
        quint32 keyCode;
        quint32 flags;   // after the transition
        QStringList calls;
    };
    struct Case {
        const char* name;
        QList<int> keyTypes;
        QList<Step> steps;
    };
    // The code of A is 0, a real key code, so a zero in a KeyDown row means A and not a missing
    // key.
    constexpr quint32 kA = 0, kT = 17;
    const QStringList none;
    const auto calls = [](std::initializer_list<const char*> texts) {
        QStringList list;
        for (const char* text : texts)
            list.append(QString::fromUtf8(text));
        return list;
    };
    // This F hides the Fn flag of the same name within this test, so the rows here cannot use that
    // flag; C and S are still the flags.
    const Type F = Type::FlagsChanged, D = Type::KeyDown, U = Type::KeyUp, P = Type::CodelessKey, B = Type::Button;
    // A cancelled press ends there. With type 5, Control gives "5 down", A gives "5 cancel", and
    // lifting Control then gives nothing; the next Control presses again. A press already
    // interrupted by Shift is not cancelled a second time, so T adds no call. Only a key going
    // down during the press counts: one held before it, or one let go during it, leaves the
    // release to run as usual.
    const Case cases[] = {
        {"Control+A: the press is cancelled and its release does nothing; a plain press is as ever",
         {5},
         {{F, kControl, C, calls({"5 down"})}, {D, kA, C, calls({"5 cancel"})}, {U, kA, C, none}, {F, kControl, 0, none},
          {F, kControl, C, calls({"5 down"})}, {F, kControl, 0, calls({"5 up"})}}},
        {"Control, then Shift and T: Shift interrupts Control's press, and neither fires again",
         {5, 1},
         {{F, kControl, C, calls({"5 down"})}, {F, kShift, C | S, calls({"5 join"})},
          {D, kT, C | S, none}, {U, kT, C | S, none}, {F, kShift, C, none},
          {F, kControl, 0, none}, {F, kControl, C, calls({"5 down"})}}},
        {"Control+Shift+T from nothing held cancels the assistant's press",
         {1},
         {{F, kControl, C, none}, {F, kShift, C | S, calls({"1 down"})}, {D, kT, C | S, calls({"1 cancel"})},
          {F, kShift, C, none}, {F, kControl, 0, none}}},
        {"A Shift tap after a cancel presses nothing while Control stays down",
         {5},
         {{F, kControl, C, calls({"5 down"})}, {D, kA, C, calls({"5 cancel"})}, {F, kShift, C | S, none},
          {F, kShift, C, none}, {F, kControl, 0, none}}},
        {"A key held before the press, or one going up, cancels nothing",
         {5},
         {{D, kA, 0, none}, {F, kControl, C, calls({"5 down"})}, {U, kA, C, none}, {F, kControl, 0, calls({"5 up"})}}},
        {"Right Control+A is cancelled until Right Control is up",
         {6},
         {{F, kRightControl, C, calls({"6 down"})}, {D, kA, C, calls({"6 cancel"})}, {F, kRightControl, 0, none},
          {F, kRightControl, C, calls({"6 down"})}}},
        {"Control+Print, a key without a virtual code, is cancelled too",
         {5},
         {{F, kControl, C, calls({"5 down"})}, {P, 0, C, calls({"5 cancel"})}, {F, kControl, 0, none}}},
        {"Control+click and Control+Shift+wheel are cancelled; a click before the press is not",
         {6, 1},
         {{B, 0, 0, none}, {F, kRightControl, C, calls({"6 down"})}, {B, 0, C, calls({"6 cancel"})},
          {F, kRightControl, 0, none}, {F, kControl, C, none}, {F, kShift, C | S, calls({"1 down"})},
          {B, 0, C | S, calls({"1 cancel"})}, {F, kShift, C, none}, {F, kControl, 0, none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same fresh start as in the table above: types withdrawn, keys lifted, then the new
        // types registered and the record emptied.
        m_stack.registry.unregisterAll();
        m_monitor.flagsChanged(kShift, 0); // nothing held
        for (int keyType : c.keyTypes)
            m_stack.registerNoted(keyType);
        m_stack.takeCalls();
        for (const Step& step : c.steps) {
            switch (step.type) {
            case Type::FlagsChanged:
                m_monitor.flagsChanged(step.keyCode, step.flags);
                break;
            case Type::KeyDown:
            case Type::KeyUp:
                // Both key steps share this branch, and D, the local name for KeyDown, picks the
                // kind of event.
                m_monitor.key(step.type == D ? InputMonitor::KeyEventType::KeyDown : InputMonitor::KeyEventType::KeyUp,
                              step.keyCode, step.flags);
                break;
            case Type::CodelessKey:
                // Only the kind is passed on, so the matcher has to cancel without knowing which
                // key it was.
                m_monitor.press(InputMonitor::PressKind::Key);
                break;
            case Type::Button:
                m_monitor.press(InputMonitor::PressKind::Button);
                break;
            }
            EXPECT_EQ(m_stack.takeCalls(), step.calls) << "after code " << step.keyCode << ", flags " << std::hex
                                                       << step.flags;
        }
    }
}

TEST_F(ShortcutMatcherTest, AHandlerThatChangesTheListChangesOnlyLaterEvents)
{
    // Both are declared ahead of the first shortcut because its handler captures them by
    // reference. The second is filled in only afterwards, but before any event is played.
    ShortcutManager::ShortcutPtr added;
    ShortcutManager::ShortcutPtr removed;
    // Registered first so that its handler runs while the shortcut it withdraws is still waiting
    // its turn in the same event. In the other order the test would prove nothing about that.
    const auto first = ShortcutManager::Shortcut::create(
        m_stack.manager, std::nullopt, ModifierKey::control,
        [&] {
            m_stack.calls.append(QStringLiteral("first down"));
            m_stack.manager.unregisterShortcut(removed.get());
            added = ShortcutManager::Shortcut::create(m_stack.manager, std::nullopt, ModifierKey::control,
                                                      m_stack.note(QStringLiteral("added down")), {});
        },
        {});
    removed = ShortcutManager::Shortcut::create(m_stack.manager, std::nullopt, ModifierKey::control,
                                                m_stack.note(QStringLiteral("removed down")), {});

    m_monitor.flagsChanged(kControl, C);
    // The withdrawn shortcut still runs and the added one does not: the event goes by the list as
    // it stood when it came in.
    EXPECT_EQ(m_stack.takeCalls(), (QStringList{QStringLiteral("first down"), QStringLiteral("removed down")}));
    m_monitor.flagsChanged(kControl, 0);
    // Without this the next press would run the first handler again, which would add one more
    // shortcut and note a further call.
    m_stack.manager.unregisterShortcut(first.get());
    m_monitor.flagsChanged(kControl, C);
    // Now both changes show: the withdrawn shortcut is silent and the added one fires.
    EXPECT_EQ(m_stack.takeCalls(), QStringList{QStringLiteral("added down")});
}

TEST_F(ShortcutMatcherTest, APausedShortcutMissesItsReleaseAndIsListedOnceWhenResumed)
{
    m_stack.registerNoted(5);
    // The same object the registry holds, so pausing it here acts on the registered shortcut.
    const ShortcutManager::ShortcutPtr shortcut = m_stack.registry.shortcuts().first();
    m_monitor.flagsChanged(kControl, C);
    // Paused while Control is down, so the release that follows finds no one to tell and "5 up" is
    // never noted.
    shortcut->setPaused(true);
    m_monitor.flagsChanged(kControl, 0);
    EXPECT_EQ(m_stack.takeCalls(), QStringList{QStringLiteral("5 down")});

    // Pausing twice and resuming once must still end with a single entry; a second one would run
    // the handlers twice for each press.
    shortcut->setPaused(true);
    shortcut->setPaused(false);
    EXPECT_EQ(m_stack.manager.registeredShortcuts().count(shortcut), 1);
    m_monitor.flagsChanged(kControl, C);
    // The press before the pause never got its release, yet this one fires: the missed release
    // leaves nothing stuck.
    EXPECT_EQ(m_stack.takeCalls(), QStringList{QStringLiteral("5 down")});
}

TEST_F(ShortcutMatcherTest, WithdrawingAllTwiceIsHarmlessAndLeavesNothingThatFires)
{
    m_stack.registerNoted(5);
    m_stack.noteMiddleButton();
    m_stack.mouse.startMonitoring();
    // Made directly on the manager, so the registry does not know it and must leave it alone when
    // it withdraws its own.
    const auto other = ShortcutManager::Shortcut::create(m_stack.manager, std::nullopt, ModifierKey::option,
                                                         m_stack.note(QStringLiteral("other down")), {});
    m_stack.registry.unregisterAll();
    m_stack.registry.unregisterAll();

    // Control and the middle button would each have fired before the withdrawal. Then Option joins
    // Control, which is not Option alone, and lifting Control leaves exactly Option, so the other
    // shortcut presses on that last event.
    m_monitor.flagsChanged(kControl, C);
    m_monitor.mouse(InputMonitor::MouseEventType::OtherMouseDown, 2);
    m_monitor.flagsChanged(kOption, C | O);
    m_monitor.flagsChanged(kControl, O);
    EXPECT_EQ(m_stack.takeCalls(), QStringList{QStringLiteral("other down")}); // not made by the registry
    // Withdrawing covers the mouse too: the monitoring started above has been stopped.
    EXPECT_FALSE(m_stack.mouse.isMonitoring());
}

TEST_F(ShortcutMatcherTest, WithoutHandlersATypePrintsItsLines)
{
    // Empty handlers are allowed: the type then prints a line for each press and release in place
    // of the calls.
    m_stack.registry.registerKeyType(0, {}, {});
    // Clears what was printed so far, since the comparison below is for the exact list.
    m_stack.printed.clear();
    m_monitor.flagsChanged(kFn, F);
    m_monitor.flagsChanged(kShift, F | S);
    m_monitor.flagsChanged(kShift, F);
    // Fn on its own prints nothing; the lines come with Shift down and Shift up.
    EXPECT_EQ(m_stack.printed, (QStringList{QStringLiteral("Fn+Shift 按下"), QStringLiteral("Fn+Shift 抬起")}));
}

TEST_F(ShortcutMatcherTest, WithoutAReadableFnTypesZeroAndTwoAreUnavailableAndSaySo)
{
    m_monitor.functionKeyAvailable = false;
    // Types 0 and 2 need Fn. 7 and -1 are no key types and stay unavailable with or without it.
    for (int type : {0, 2, 7, -1})
        EXPECT_FALSE(m_stack.registry.isKeyTypeAvailable(type)) << type;
    for (int type : {1, 3, 4, 5, 6})
        EXPECT_TRUE(m_stack.registry.isKeyTypeAvailable(type)) << type;

    // The reason is text for the user, and it is empty for a type that can fire.
    EXPECT_EQ(m_stack.registry.unavailableReason(2), QStringLiteral("读不到 Fn 键，需要加入 input 用户组并重新登录"));
    EXPECT_EQ(m_stack.registry.unavailableReason(1), std::nullopt);

    m_stack.registerNoted(0);
    m_stack.registerNoted(1);
    // Exactly one warning for two registrations: type 1 does without Fn and says nothing.
    EXPECT_EQ(m_stack.warnings,
              QStringList{QStringLiteral("热键 fn_shift 在本机无法触发：读不到 Fn 键，需要加入 input 用户组并重新登录")});
    EXPECT_EQ(m_stack.registry.shortcuts().size(), 2); // registered all the same

    // The answer changes at once with the monitor, without registering again: availability is
    // asked for each time, not kept.
    m_monitor.functionKeyAvailable = true;
    EXPECT_TRUE(m_stack.registry.isKeyTypeAvailable(0));
    EXPECT_EQ(m_stack.registry.unavailableReason(0), std::nullopt);
}

TEST_F(ShortcutMatcherTest, AShortcutWithAKeyNeedsTheKeyAndExactlyItsModifiers)
{
    // The code of v is 9, which is why the events below use that number.
    const auto paste = ShortcutManager::Shortcut::create(m_stack.manager, KeyCode::v, ModifierKey::control,
                                                         m_stack.note(QStringLiteral("v down")),
                                                         m_stack.note(QStringLiteral("v up")));
    using Type = InputMonitor::KeyEventType;
    // Only the first two events match. With Shift added, or with no modifier at all, the same key
    // does nothing: the modifiers must be equal, not merely included.
    m_monitor.key(Type::KeyDown, 9, C);
    m_monitor.key(Type::KeyUp, 9, C);
    m_monitor.key(Type::KeyDown, 9, C | S);
    m_monitor.key(Type::KeyDown, 9, 0);
    m_monitor.key(Type::KeyDown, 10, C); // no key has code 10
    m_monitor.flagsChanged(kControl, C); // modifier-only matching skips it
    EXPECT_EQ(m_stack.takeCalls(), (QStringList{QStringLiteral("v down"), QStringLiteral("v up")}));
    EXPECT_FALSE(paste->isModifierOnly());
}

TEST(ModifierKey, SetAlgebraAndTheSidesOfAnEvent)
{
    EXPECT_TRUE(ModifierKey({}).isEmpty());
    // Each modifier is a bit of its own, and a set is their union, here 0x300 for the two.
    EXPECT_EQ(ModifierKey({ModifierKey::command, ModifierKey::shift}).rawValue(), 0x300u);
    // The left Control is the plain one; only the right keys have members that differ from it.
    EXPECT_EQ(ModifierKey::leftControl, ModifierKey::control);
    ModifierKey set{ModifierKey::function, ModifierKey::shift};
    // Like a set's insert and remove, each reports whether it changed anything: false for a Shift
    // already there, and false for a Caps Lock already gone.
    EXPECT_FALSE(set.insert(ModifierKey::shift));
    EXPECT_TRUE(set.insert(ModifierKey::capsLock));
    EXPECT_TRUE(set.remove(ModifierKey::capsLock));
    EXPECT_FALSE(set.remove(ModifierKey::capsLock));
    // The set is Fn and Shift again by now, so taking out what both sides share leaves Fn.
    EXPECT_EQ(set.symmetricDifference(ModifierKey::shift), ModifierKey::function);
    EXPECT_EQ(set.subtracting(ModifierKey::function), ModifierKey::shift);
    EXPECT_EQ(set.intersection({ModifierKey::shift, ModifierKey::option}), ModifierKey::shift);
    EXPECT_TRUE(set.isSuperset(ModifierKey::function) && ModifierKey(ModifierKey::shift).isSubset(set));
    // Shift and Right Shift share no bit, so a set holding one does not contain the other.
    EXPECT_TRUE(set.isDisjoint(ModifierKey::rightShift));
    // rightControl's bit is its own.
    for (ModifierKey other : {ModifierKey::command, ModifierKey::shift, ModifierKey::capsLock, ModifierKey::option,
                              ModifierKey::control, ModifierKey::function, ModifierKey::rightShift,
                              ModifierKey::rightOption, ModifierKey::rightCommand})
        EXPECT_TRUE(ModifierKey::rightControl.isDisjoint(other));

    using SM = ShortcutManager;
    // The flags say which modifiers are held, the key code says which side the event's key is on:
    // 54 turns Command into Right Command, 55 leaves it plain. Without a code the side is unknown
    // and the plain one is used.
    EXPECT_EQ(SM::modifierKey(M, 54), ModifierKey::rightCommand);
    EXPECT_EQ(SM::modifierKey(M, 55), ModifierKey::command);
    EXPECT_EQ(SM::modifierKey(M, std::nullopt), ModifierKey::command);
    // Code 56 is the left Shift, so neither modifier changes side; Command is held but is not the
    // event's key.
    EXPECT_EQ(SM::modifierKey(M | S, 56), ModifierKey({ModifierKey::command, ModifierKey::shift}));
    EXPECT_EQ(SM::modifierKey(C, 62), ModifierKey::rightControl);
    EXPECT_EQ(SM::modifierKey(F, 63), ModifierKey::function);
    // Only Option moves to the right side; Caps Lock passes through untouched.
    EXPECT_EQ(SM::modifierKey(O | L, 61), ModifierKey({ModifierKey::rightOption, ModifierKey::capsLock}));

    // The codes have gaps, so a raw value must be looked up and may give nothing, as 127 and 10
    // do.
    EXPECT_EQ(keyCodeFromRawValue(127), std::nullopt);
    EXPECT_EQ(keyCodeFromRawValue(10), std::nullopt);
    EXPECT_EQ(keyCodeFromRawValue(54), KeyCode::rightCommand);
    int keys = 0;
    for (quint32 code = 0; code < 200; ++code)
        keys += keyCodeFromRawValue(code).has_value();
    // Each code that is known adds one. The total pins the table's size, so adding or dropping a
    // key code below 200 has to change this number as well.
    EXPECT_EQ(keys, 113);
}
