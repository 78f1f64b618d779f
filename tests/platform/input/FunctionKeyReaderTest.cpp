// The evdev reader on pipes of input_event records: only Fn leaves it, and the keyboards of its
// folder are followed as they come and go.
#include "platform/input/FunctionKeyReader.h"
#include "support/FakeInputFolder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <linux/input.h>

#include <fcntl.h>
#include <unistd.h>

// A pipe stands in for a device: the test writes raw records into one end while the reader watches
// the other. The records arrive in two pieces, and then the write end closes, which must look like
// the device going away.
TEST(FunctionKeyReader, OnlyFnPressesAndReleasesLeaveItEvenFromSplitRecords)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // An empty folder path gives the reader no keyboards of its own, so availability here depends
    // on the watched pipe alone.
    FunctionKeyReader reader{QString()};
    EXPECT_FALSE(reader.isAvailable());
    const InputMonitor::EvdevIdentity device{.busType = BUS_USB, .vendor = 0x05ac, .product = 0x0267};
    // The source id is negative here, and both handlers must report this same value for the pipe.
    const int source = reader.watch(ends[0], device);
    EXPECT_LT(source, 0);
    EXPECT_TRUE(reader.isAvailable());

    QStringList seen;
    QList<InputMonitor::Clock::time_point> times;
    int gone = 0;
    reader.setHandlers(
        [&](int from, const InputMonitor::EvdevIdentity& identity, bool pressed, InputMonitor::Clock::time_point time) {
            EXPECT_EQ(from, source);
            EXPECT_EQ(identity.product, device.product);
            seen.append(pressed ? QStringLiteral("down") : QStringLiteral("up"));
            times.append(time);
        },
        [&](int from, bool present) {
            EXPECT_EQ(from, source);
            EXPECT_FALSE(present);
            ++gone;
        });

    // The press stamped by the kernel on the steady clock a while ago; the release unstamped.
    const auto pressedAt = std::chrono::time_point_cast<std::chrono::microseconds>(
        InputMonitor::Clock::now() - std::chrono::milliseconds(400));
    // The stamp was cut to whole microseconds because timeval holds nothing finer, which lets the
    // later comparison be exact. It is split into seconds and the rest: 12345678 becomes 12 s and
    // 345678 µs.
    const auto sinceBoot = pressedAt.time_since_epoch().count();
    const timeval stamp{.tv_sec = time_t(sinceBoot / 1000000), .tv_usec = suseconds_t(sinceBoot % 1000000)};
    // Six records, of which two may come through. KEY_A has the wrong code, value 2 is a repeat,
    // and the EV_MSC record carries Fn's code under the wrong type, so checking the code alone
    // would report a false release. Records without a time have a zero stamp.
    const input_event records[] = {
        {.type = EV_KEY, .code = KEY_A, .value = 1},  {.time = stamp, .type = EV_KEY, .code = KEY_FN, .value = 1},
        {.type = EV_KEY, .code = KEY_FN, .value = 2}, {.type = EV_SYN, .code = SYN_REPORT, .value = 0},
        {.type = EV_MSC, .code = KEY_FN, .value = 0}, {.type = EV_KEY, .code = KEY_FN, .value = 0},
    };
    const char* bytes = reinterpret_cast<const char*>(records);
    // With 24-byte records, as on 64-bit Linux, the six take 144 bytes and this is 77: three whole
    // records and 5 bytes of the fourth. The reader has to keep those 5 bytes until the other 67
    // arrive, or everything after them is misread.
    const size_t half = sizeof(records) / 2 + 5; // ends inside a record
    ASSERT_EQ(::write(ends[1], bytes, half), ssize_t(half));
    // Waiting for the press before writing the rest makes sure the first piece is read on its own,
    // with the cut record at its end.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return seen.size() == 1; }));
    ASSERT_EQ(::write(ends[1], bytes + half, sizeof(records) - half), ssize_t(sizeof(records) - half));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("down"), QStringLiteral("up")})) << "the repeat is no press";
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(times[0], pressedAt) << "the kernel's time of the press";
    EXPECT_GT(times[1], pressedAt) << "a record without a time of the clock's is placed when read";

    ::close(ends[1]);
    // Closing the only write end gives the reader an end of file, which it must report once as a
    // source no longer present.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return gone == 1; }));
    EXPECT_FALSE(reader.isAvailable());
}

TEST(FunctionKeyReader, AFolderWithoutReadableKeyboardsGivesNoFn)
{
    const QString folder = TestEnvironment::home() + QStringLiteral("/input");
    QDir().mkpath(folder);
    QFile plain(folder + QStringLiteral("/event0")); // not a device: its key bits cannot be read
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a device");
    plain.close();
    EXPECT_FALSE(FunctionKeyReader(folder).isAvailable());
    EXPECT_FALSE(FunctionKeyReader(folder + QStringLiteral("/missing")).isAvailable());
}

// A keyboard plugged in after the start delivers Fn, and one whose node goes is closed.
TEST(FunctionKeyReader, AKeyboardPluggedInLaterDeliversFnAndOneUnpluggedIsGone)
{
    // Declared before the reader, so the folder outlives it and the opener stays usable for the
    // reader's whole life.
    FakeInputFolder folder;
    FunctionKeyReader reader(folder.path(), folder.opener());
    QStringList seen;
    reader.setHandlers(
        [&](int, const InputMonitor::EvdevIdentity& identity, bool pressed, InputMonitor::Clock::time_point) {
            // Keeps the part of the node's path after the last slash, so a path ending in /event7
            // is logged as "event7 down".
            seen.append(QStringLiteral("%1 %2").arg(identity.node.section(QLatin1Char('/'), -1),
                                                    pressed ? QStringLiteral("down") : QStringLiteral("up")));
        },
        [&](int, bool present) { seen.append(present ? QStringLiteral("came") : QStringLiteral("went")); });
    EXPECT_FALSE(reader.isAvailable());

    // Added before the keyboard so that, were it opened, an extra "came" would upset the exact
    // list checked below.
    folder.addOther(QStringLiteral("event3")); // a mouse: not opened
    const InputMonitor::EvdevIdentity keychron{.busType = BUS_BLUETOOTH, .vendor = 0x05ac, .product = 0x024f};
    // plugIn returns the descriptor the test writes key records to; the test closes it itself
    // after the unplug.
    const int keyboard = folder.plugIn(QStringLiteral("event7"), keychron);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return reader.isAvailable(); })) << "the new node was not opened";
    ASSERT_TRUE(FakeInputFolder::writeFunctionKey(keyboard, true));
    ASSERT_TRUE(FakeInputFolder::writeFunctionKey(keyboard, false));
    // Three entries: the arrival, the press and the release. The arrival has to be reported before
    // the first key.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QStringList{"came", "event7 down", "event7 up"}));

    folder.unplug(QStringLiteral("event7"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !reader.isAvailable(); })) << "the gone node stays open";
    // Checked without a further wait, so the handler must have been told by the time the reader
    // stops being available.
    EXPECT_EQ(seen.last(), "went");
    ::close(keyboard);

    // Back after sleep, under a new node.
    const int again = folder.plugIn(QStringLiteral("event9"), keychron);
    // The identity is the same as before and only the node differs, so having lost event7 must not
    // keep event9 from being opened.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return reader.isAvailable(); }));
    ::close(again);
}
