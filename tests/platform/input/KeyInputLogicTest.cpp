// The pure parts behind the input monitor: the key table, the modifier tracker, the guard of our
// own synthetic keys, the pacing of reads in a burst and the clock of the server's event times.
#include "platform/input/BurstPacing.h"
#include "platform/input/EventClock.h"
#include "platform/input/InjectedKeyGuard.h"
#include "platform/input/InputMonitor.h"
#include "platform/input/ModifierKeyTracker.h"
#include "platform/input/VirtualKeyTable.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <linux/input-event-codes.h>

#include <set>

using Change = ModifierKeyTracker::Change;

TEST(VirtualKeyTable, EveryKeyMapsBothWaysAndThePcOnlyKeysTakeTheirPlaces)
{
    std::set<quint32> seen;
    for (int evdev = 1; evdev < 512; ++evdev) {
        const std::optional<quint32> code = VirtualKeyTable::virtualCodeForEvdev(evdev);
        if (!code)
            continue;
        EXPECT_TRUE(seen.insert(*code).second) << "two keys give code " << *code;
        EXPECT_EQ(VirtualKeyTable::evdevForVirtualCode(*code), evdev) << *code;
        if (const std::optional<quint32> keysym = VirtualKeyTable::keysymForVirtualCode(*code)) {
            EXPECT_EQ(VirtualKeyTable::virtualCodeForKeysym(*keysym), code) << *code;
        }
    }
    EXPECT_EQ(seen.size(), 113u);

    const std::pair<int, quint32> places[] = {
        {KEY_BACKSPACE, 51}, {KEY_DELETE, 117}, {KEY_INSERT, 114}, {KEY_NUMLOCK, 71},
        {KEY_LEFTMETA, 55},  {KEY_RIGHTMETA, 54}, {KEY_FN, 63},     {KEY_A, 0},
    };
    for (const auto& [evdev, code] : places)
        EXPECT_EQ(VirtualKeyTable::virtualCodeForEvdev(evdev), code) << evdev;
    for (int evdev : {KEY_SYSRQ, KEY_SCROLLLOCK, KEY_PAUSE, KEY_102ND, KEY_COMPOSE})
        EXPECT_EQ(VirtualKeyTable::virtualCodeForEvdev(evdev), std::nullopt) << evdev;

    EXPECT_EQ(VirtualKeyTable::modifierRoleForKeysym(XK_ISO_Level3_Shift), VirtualKeyTable::RightOption);
    EXPECT_EQ(VirtualKeyTable::modifierRoleForKeysym(XK_Super_R), VirtualKeyTable::RightCommand);
    EXPECT_EQ(VirtualKeyTable::modifierRoleForKeysym(XK_Caps_Lock), std::nullopt);
    EXPECT_EQ(VirtualKeyTable::modifierRoleForKeysym(XK_a), std::nullopt);
}

TEST(ModifierKeyTracker, EachTransitionIsOneChangeWithTheFlagsAfterIt)
{
    ModifierKeyTracker tracker;
    EXPECT_EQ(tracker.press(62, VirtualKeyTable::RightShift, 7), (Change{60, InputMonitor::ShiftFlag}));
    EXPECT_EQ(tracker.press(50, VirtualKeyTable::Shift, 7), (Change{56, InputMonitor::ShiftFlag}));
    EXPECT_EQ(tracker.release(62, 7), (Change{60, InputMonitor::ShiftFlag})) << "the left one still holds Shift";
    EXPECT_EQ(tracker.setCapsLock(true), (Change{57, InputMonitor::ShiftFlag | InputMonitor::CapsLockFlag}));
    EXPECT_EQ(tracker.setCapsLock(true), std::nullopt);
    EXPECT_EQ(tracker.release(50, 7), (Change{56, InputMonitor::CapsLockFlag}));
    EXPECT_EQ(tracker.release(50, 7), std::nullopt) << "a release of a key not held";
}

TEST(ModifierKeyTracker, AKeyHeldOnTwoDevicesGoesUpWithTheLastAndAVanishedDeviceReleasesItsKeys)
{
    ModifierKeyTracker tracker;
    tracker.press(37, VirtualKeyTable::Control, 7);
    EXPECT_EQ(tracker.press(37, VirtualKeyTable::Control, 8), std::nullopt);
    EXPECT_EQ(tracker.release(37, 7), std::nullopt);
    EXPECT_EQ(tracker.releaseSource(8), (QList<Change>{{59, 0}}));

    tracker.press(64, VirtualKeyTable::Option, 9);
    tracker.press(134, VirtualKeyTable::RightCommand, 10);
    EXPECT_EQ(tracker.releaseSource(9), (QList<Change>{{58, InputMonitor::CommandFlag}}));
    EXPECT_EQ(tracker.releaseSource(9), QList<Change>());

    // Held before we watched: any device's release lifts it; a lost release is found on a re-read.
    tracker.press(105, VirtualKeyTable::RightControl, ModifierKeyTracker::UnknownSource);
    EXPECT_EQ(tracker.release(105, 11), (Change{62, InputMonitor::CommandFlag}));
    EXPECT_EQ(tracker.releaseUnless([](int key) { return key != 134; }), (QList<Change>{{54, 0}}));
    EXPECT_TRUE(tracker.heldKeys().isEmpty());
}

TEST(InjectedKeyGuard, OnlyTheMarkedKeyIsOursAndAKeyThatNeverCameBackBlocksNothing)
{
    using Key = InjectedKeyGuard::Key;
    InjectedKeyGuard guard;
    const auto paste = guard.expect({{37, true}, {55, true}, {55, false}, {37, false}});
    EXPECT_FALSE(guard.consume({37, true})) << "before its mark: another client's";
    guard.mark(paste, 0);
    EXPECT_FALSE(guard.consume({134, true})) << "another key";
    EXPECT_TRUE(guard.consume({37, true}));
    EXPECT_FALSE(guard.consume({37, true})) << "the same key again after ours came back: another client's";
    guard.mark(paste, 1);
    const auto enter = guard.expect({{36, true}, {36, false}});
    guard.mark(enter, 0);
    EXPECT_TRUE(guard.consume({36, true})) << "each batch has its own mark";
    EXPECT_TRUE(guard.consume({55, true}));
    guard.mark(paste, 2); // its key, the release of V, never comes back
    guard.mark(paste, 3);
    EXPECT_FALSE(guard.consume({55, false})) << "given up at the next mark";
    EXPECT_TRUE(guard.consume({37, false})) << "the key after it is still ours";
    guard.mark(paste, 1);
    EXPECT_FALSE(guard.consume({55, true})) << "a mark never moves a batch back";
    guard.mark(paste, 4);
    guard.forget(enter);
    EXPECT_FALSE(guard.consume(Key{36, false})) << "given up on";
    EXPECT_TRUE(guard.isEmpty());
    guard.forget(paste); // over already: harmless
}

TEST(BurstPacing, ThreeReadsCloseTogetherOrTwoCloserThanAHandsStartPausesThatLastUntilAReadFindsNothing)
{
    struct Read {
        double atMs;
        bool foundEvents;
        bool pauses; // after it
    };
    const Read reads[] = {
        {0, true, false},   // a lone event
        {5, true, false},   // two close together, as a hand's rolled-over keys
        {40, true, false},  // long after
        {45, true, false},
        {52, true, true},   // the third within 10 ms of the one before: a burst
        {62, true, true},   // the pause's end found more
        {72, false, false}, // none: the burst is over
        {75, true, false},  // 13 ms after the last events found
        {80, true, false},
        {84, false, false}, // a read that finds nothing ends no run of close reads
        {86, true, true},
        {96, false, false},
        {120, true, false},
        {121.2, true, false}, // two 1.2 ms apart: as close as a hand's keys come
        {150, true, false},
        {150.3, true, true},  // two 0.3 ms apart: no hand's
        {160.3, false, false},
    };
    BurstPacing pacing(std::chrono::milliseconds(10));
    const BurstPacing::Clock::time_point start{};
    for (const Read& read : reads) {
        const auto at = std::chrono::duration_cast<BurstPacing::Clock::duration>(std::chrono::duration<double, std::milli>(read.atMs));
        EXPECT_EQ(pacing.pauseAfterRead(read.foundEvents, start + at), read.pauses)
            << "read at " << read.atMs << " ms";
    }
}

// The offset of the server's clock is the smallest one seen: events read late keep their own
// times, one read sooner than any before moves the clock, and the 32-bit times wrap.
TEST(EventClock, EachEventIsPlacedAtItsServerTimeWhenItWasReadLate)
{
    using std::chrono::milliseconds;
    const EventClock::Clock::time_point start(std::chrono::hours(5));
    struct Case {
        quint32 serverTime;
        milliseconds readAfterStart;
        milliseconds placedAfterStart;
    };
    const Case cases[] = {
        {1000, milliseconds(2), milliseconds(2)},        // the round trip at the start
        {1100, milliseconds(900), milliseconds(102)},    // read 0.8 s late
        {1650, milliseconds(905), milliseconds(652)},    // its release, read with it
        {2000, milliseconds(1001), milliseconds(1001)},  // read sooner than the first: the clock moves
        {1990, milliseconds(1002), milliseconds(991)},   // a little out of order
    };
    EventClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverTime);
        EXPECT_EQ(clock.place(c.serverTime, start + c.readAfterStart), start + c.placedAfterStart);
    }
    EventClock wrapping;
    wrapping.place(4294967000u, start);
    EXPECT_EQ(wrapping.place(200, start + milliseconds(496)), start + milliseconds(496)) << "after the wrap";
}
