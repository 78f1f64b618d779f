// The keyboard list and filter on a sysfs tree built here and a fake X device list: what is
// matched, listed, excluded and accepted, and how the shortcut manager judges each event.
#include "support/FakeInputMonitor.h"
#include "support/KeyboardFixture.h"
#include "shortcut/ShortcutTestStack.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <linux/input.h>

namespace {

using FixtureDevice = KeyboardFixture::Device;
using KeyboardFixture::buildSysfs;
using KeyboardFixture::xKeyboards;

// The first number ties the tables together: the X source id is 10 plus it, so device 2 sends keys
// as source 12. Vendor and product are hexadecimal here but decimal in the ids the tests expect:
// 0x046d and 0xc31c give 1133_49948. The flag after the name is true for a full keyboard; the
// three rows with false are never matched. Several tests pick rows by index, so a new row belongs
// at the end.
const QList<FixtureDevice> kDevices = {
    {0, "platform/i8042/serio0", BUS_I8042, 0x0001, 0x0001, "AT Translated Set 2 keyboard", true},
    {1, "pci0000:00/i2c-1/i2c-ELAN0001:00", BUS_I2C, 0x04f3, 0x3052, "ELAN I2C Keyboard", true},
    {2, "pci0000:00/usb1/1-2", BUS_USB, 0x046d, 0xc31c, "Logitech USB Keyboard", true, "removable"},
    {3, "pci0000:00/bluetooth/hci0", BUS_BLUETOOTH, 0x05ac, 0x024f, "Keychron K2", true},
    {4, "LNXSYSTM:00/LNXPWRBN:00", BUS_HOST, 0x0000, 0x0001, "Power Button", false},
    {5, "LNXSYSTM:00/LNXVIDEO:00", BUS_HOST, 0x0000, 0x0006, "Video Bus", false},
    {6, "pci0000:00/usb1/1-2", BUS_USB, 0x046d, 0xc31c, "Logitech USB Keyboard Consumer Control", false,
     "removable"},
    {7, "pci0000:00/usb1/1-3", BUS_USB, 0x16c0, 0x27db, "Karabiner DriverKit VirtualHIDKeyboard", true, "removable"},
    {8, "virtual/input", BUS_VIRTUAL, 0x2333, 0x6666, "ydotoold virtual device", true},
    {9, "pci0000:00/usb1/1-4", BUS_USB, 0x0000, 0x0000, "Zero Vendor Keyboard", true, "removable"},
    {10, "pci0000:00/usb1/1-5", BUS_USB, 0xffff, 0x0001, "Unset Vendor Keyboard", true, "removable"},
    {11, "pci0000:00/usb1/1-6", BUS_USB, 0x05ac, 0x0262, "Internal Keyboard / Trackpad", true, "fixed"},
    {12, "pci0000:00/usb1/1-7", BUS_USB, 0x1234, 0x5678, std::nullopt, true, "removable"},
};

// Joins id and name into one text per keyboard, so a single comparison checks both as well as the
// order of the list.
QStringList ids(const QList<KeyboardDevice>& keyboards)
{
    QStringList result;
    for (const KeyboardDevice& keyboard : keyboards)
        result.append(keyboard.id + QLatin1Char(' ') + keyboard.name);
    return result;
}

// Each test builds its stack through stack(), then plays events on m_monitor. The monitor belongs
// to the fixture and outlives the stacks, which tests hold as locals; that lets one test build
// several stacks in turn on the same monitor.
class KeyboardFilterTest : public ::testing::Test {
protected:
    std::unique_ptr<ShortcutTestStack> stack(const QList<FixtureDevice>& attached,
                                             std::optional<QString> selected = std::nullopt)
    {
        // The attached keyboards have to be in place before the stack is made. The sysfs tree is
        // separate: it keeps describing all of kDevices even when a test attaches only one of
        // them.
        m_monitor.keyboardList = xKeyboards(attached);
        auto stack = std::make_unique<ShortcutTestStack>(
            m_monitor, ShortcutTestStack::Options{.sysfsRoot = m_sysfs, .selectedKeyboard = selected});
        // The list is published later from the event loop, so a stack handed out at once could
        // still show an empty one. The list always gets at least the built-in entry, so this wait
        // ends even with nothing attached.
        TestEnvironment::waitUntil([&] { return !stack->keyboards.availableKeyboards().isEmpty(); });
        return stack;
    }
    void input(int number, bool pressed = true)
    {
        // Sends a key event that carries only its source, to say which keyboard is in use:
        // input(2) comes from source 12, the Logitech one. Shortcuts are played separately with
        // flagsChanged.
        m_monitor.keyInput({.sourceId = 10 + number, .pressed = pressed});
    }

    // The battery matters: it makes the machine portable, and only then does the i8042 keyboard
    // count as built in. Tests that replace this tree change that answer too.
    QString m_sysfs = buildSysfs(kDevices, {{QStringLiteral("BAT0")}}); // a laptop's
    FakeInputMonitor m_monitor;
};

} // namespace

TEST_F(KeyboardFilterTest, FullKeyboardsAreMatchedAndTheListLeavesOutBuiltInAndExcludedOnes)
{
    // Thirteen devices go in and ten are matched: the power button, the video bus and the consumer
    // control are not full keyboards. Of the ten, the three built-in ones share a single entry,
    // and four more are excluded by name or vendor, which leaves the entry and three keyboards.
    const auto s = stack(kDevices);
    QStringList added;
    // This is the monitor's own list, before any exclusion, so the virtual keyboards and the
    // vendors 0 and 65535 still appear in it. Only the list offered to the user drops them.
    for (const HIDEventMonitor::ConnectedKeyboard& keyboard : s->hid.connectedKeyboards())
        added.append(QStringLiteral("%1 %2_%3%4").arg(keyboard.name).arg(keyboard.vendorID).arg(keyboard.productID)
                         .arg(keyboard.isBuiltIn ? QStringLiteral(" built-in") : QString()));
    EXPECT_EQ(added, (QStringList{
                         QStringLiteral("AT Translated Set 2 keyboard 1_1 built-in"),
                         QStringLiteral("ELAN I2C Keyboard 1267_12370 built-in"),
                         QStringLiteral("Logitech USB Keyboard 1133_49948"),
                         QStringLiteral("Keychron K2 1452_591"),
                         QStringLiteral("Karabiner DriverKit VirtualHIDKeyboard 5824_10203"),
                         QStringLiteral("ydotoold virtual device 9011_26214"),
                         QStringLiteral("Zero Vendor Keyboard 0_0"),
                         QStringLiteral("Unset Vendor Keyboard 65535_1"),
                         QStringLiteral("Internal Keyboard / Trackpad 1452_610 built-in"),
                         QStringLiteral("Unknown Device 4660_22136"),
                     }));
    // Device 12 has no name in the table; the monitor puts this text in its place.
    EXPECT_TRUE(s->printed.contains(QStringLiteral("Keyboard device added: Unknown Device")));
    EXPECT_EQ(ids(s->keyboards.availableKeyboards()), (QStringList{
                                                          QStringLiteral("built_in 内置键盘"),
                                                          QStringLiteral("1133_49948 Logitech USB Keyboard"),
                                                          QStringLiteral("1452_591 Keychron K2"),
                                                          QStringLiteral("4660_22136 Unknown Device"),
                                                      }));
    const KeyboardDevice first = s->keyboards.availableKeyboards().first();
    EXPECT_TRUE(first.isBuiltIn && first.isActive);
}

TEST_F(KeyboardFilterTest, TheRegistryListsKeyboardsOnlyWhenTheMonitorMatchedNoneBeyondTheBuiltInOne)
{
    // Only the AT keyboard is matched here, since the power button is no full keyboard. The other
    // entries therefore come from the sysfs tree, although none of them is attached. The name
    // shows the source: the registry calls the nameless device 未知键盘, the monitor calls it Unknown
    // Device. Device 12 comes ahead of 2 and 3, so the order is not that of kDevices.
    auto s = stack({kDevices[0], kDevices[4]});
    EXPECT_EQ(ids(s->keyboards.availableKeyboards()), (QStringList{
                                                          QStringLiteral("built_in 内置键盘"),
                                                          QStringLiteral("4660_22136 未知键盘"),
                                                          QStringLiteral("1133_49948 Logitech USB Keyboard"),
                                                          QStringLiteral("1452_591 Keychron K2"),
                                                      }));
    // One matched keyboard beyond the built-in one is enough to leave the registry out: the
    // Logitech keyboard is still in the sysfs tree but is not listed. The built-in entry leads
    // although no built-in keyboard is attached.
    s = stack({kDevices[3]});
    EXPECT_EQ(ids(s->keyboards.availableKeyboards()),
              (QStringList{QStringLiteral("built_in 内置键盘"), QStringLiteral("1452_591 Keychron K2")}));

    // Nothing at all: the built-in entry still leads.
    m_sysfs = buildSysfs({});
    s = stack({});
    EXPECT_EQ(ids(s->keyboards.availableKeyboards()), QStringList{QStringLiteral("built_in 内置键盘")});
}

TEST_F(KeyboardFilterTest, ARefreshIsPublishedLaterAndHotPlugOnlyChangesTheMonitorsList)
{
    // With only the AT keyboard matched, the list starts with four entries: the built-in one and
    // three from the registry.
    const auto s = stack({kDevices[0]});
    m_monitor.keyboardList = xKeyboards({kDevices[0], kDevices[2]});
    // Source 12 is device 2. The monitor's list grows within this call, while the list offered to
    // the user waits for a refresh.
    m_monitor.deviceChange(12, true);
    EXPECT_EQ(s->printed.last(), QStringLiteral("Keyboard device added: Logitech USB Keyboard"));
    EXPECT_EQ(s->hid.connectedKeyboards().size(), 2);
    EXPECT_EQ(s->keyboards.availableKeyboards().size(), 4); // still the registry's

    s->keyboards.refreshKeyboards();
    EXPECT_EQ(s->keyboards.availableKeyboards().size(), 4); // the previous list until the main queue runs
    // The new list is shorter than the old one: with the Logitech keyboard matched, the registry
    // is no longer used, leaving the built-in entry and that keyboard.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return s->keyboards.availableKeyboards().size() == 2; }));

    // The fake's keyboard list still holds device 2 at this point, so the removal has to work from
    // the source id alone.
    m_monitor.deviceChange(12, false);
    EXPECT_EQ(s->printed.last(), QStringLiteral("Keyboard device removed: Logitech USB Keyboard"));
    EXPECT_EQ(s->hid.connectedKeyboards().size(), 1);
    m_monitor.deviceChange(5, true); // the Xvfb keyboard has no evdev node: never matched
    EXPECT_EQ(s->hid.connectedKeyboards().size(), 1);
}

TEST_F(KeyboardFilterTest, TheChoiceAcceptsItsOwnKeyboardOnly)
{
    // One question to shouldAcceptKeyEvent: the choice in force, the event's vendor, product and
    // built-in flag, and the answer expected.
    struct Row {
        QString selected;
        int vendor;
        int product;
        bool builtIn;
        bool accepted;
    };
    const QString builtIn = QStringLiteral("built_in");
    const QString chosen = QStringLiteral("7_12");
    // The built-in choice accepts whatever carries the flag, and also the pair 1452_548 without
    // it; 1452_600 shows that the vendor alone is not enough. A chosen id needs both numbers to
    // match, so 7_13 fails against 7_12, and the flag does not help a foreign keyboard in.
    const Row rows[] = {
        {builtIn, 1452, 548, false, true}, {builtIn, 1452, 600, false, false}, {builtIn, 1, 1, false, false},
        {builtIn, 1, 1, true, true},       {chosen, 7, 12, false, true},        {chosen, 7, 13, false, false},
        {chosen, 1452, 548, false, false}, {chosen, 1452, 548, true, false},
    };
    // Needed for the rows that refuse: with no built-in keyboard the built-in choice would accept
    // every event, 1_1 included.
    const auto s = stack({kDevices[0]}); // a built-in keyboard is attached
    for (const Row& row : rows) {
        s->keyboards.setSelectedKeyboardID(row.selected);
        EXPECT_EQ(s->keyboards.shouldAcceptKeyEvent(row.vendor, row.product, row.builtIn), row.accepted)
            << row.selected.toStdString() << " " << row.vendor << "_" << row.product << " " << row.builtIn;
    }
    // Vendor 1 is not excluded in itself, so the name alone decides here. The mixed spellings show
    // that letter case does not count and that the word may stand anywhere in the name.
    for (const char* name : {"Karabiner Elements", "my VIRTUAL kbd", "TeamViewer Input", "rdp keyboard"})
        EXPECT_TRUE(KeyboardManager::isExcludedKeyboard(QString::fromUtf8(name), 1)) << name;
    // Here the name is harmless and the vendor decides: 0 and 65535 are refused whatever the
    // device is called.
    EXPECT_TRUE(KeyboardManager::isExcludedKeyboard(QStringLiteral("Keyboard"), 0));
    EXPECT_TRUE(KeyboardManager::isExcludedKeyboard(QStringLiteral("Keyboard"), 65535));
    EXPECT_FALSE(KeyboardManager::isExcludedKeyboard(QStringLiteral("Keychron K2"), 1452));

    // An id that no listed keyboard has can be set, but it resolves to no keyboard, so callers
    // must expect an empty answer.
    s->keyboards.setSelectedKeyboardID(QStringLiteral("9_9"));
    EXPECT_EQ(s->keyboards.selectedKeyboard(), std::nullopt);
}

TEST_F(KeyboardFilterTest, TheManagerJudgesEachEventByTheLastKeyboardThatSentKeys)
{
    // The Logitech keyboard, device 2, is the choice, and it is also in the list; the first check
    // below depends on both.
    const auto s = stack(kDevices, QStringLiteral("1133_49948"));
    EXPECT_EQ(s->keyboards.selectedKeyboardID(), QStringLiteral("1133_49948"));
    s->registerNoted(5);
    // Plays Control down and up, which fires key type 5, and tells whether any handler ran. Taking
    // the calls empties the record, so each result speaks only for its own press.
    const auto press = [&] {
        m_monitor.flagsChanged(59, InputMonitor::ControlFlag);
        m_monitor.flagsChanged(59, 0);
        return !s->takeCalls().isEmpty();
    };
    EXPECT_FALSE(press()) << "the chosen keyboard is listed and none has sent keys yet";
    input(2);
    EXPECT_TRUE(press());
    input(3); // another keyboard: what follows is dropped, synthetic keys too
    EXPECT_FALSE(press());
    m_monitor.keyInput({.sourceId = 4, .pressed = true}); // the XTEST device reports nothing
    EXPECT_FALSE(press());
    // A key going up names its keyboard just as one going down does.
    input(2, false);
    EXPECT_TRUE(press());

    s->keyboards.setSelectedKeyboardID(QStringLiteral("built_in"));
    input(0); // i8042: built in
    EXPECT_TRUE(press());
    // Events from the evdev reader carry bus, vendor and product themselves, since their negative
    // source ids stand for no X device. This one is the Keychron's identity on Bluetooth, which is
    // not built in.
    m_monitor.keyInput({.sourceId = -1,
                        .evdev = InputMonitor::EvdevIdentity{.busType = BUS_BLUETOOTH, .vendor = 0x05ac, .product = 0x024f},
                        .pressed = true});
    EXPECT_FALSE(press()) << "the evdev reader's keyboard is judged as well";
    // Same vendor as before, but on the SPI bus, and now it is accepted as built in. Its product
    // is 832, not the 548 that the choice accepts without the flag.
    m_monitor.keyInput({.sourceId = -2,
                        .evdev = InputMonitor::EvdevIdentity{.busType = BUS_SPI, .vendor = 0x05ac, .product = 0x0340},
                        .pressed = true});
    EXPECT_TRUE(press());
}

// An i8042 keyboard is built in only on a portable machine: desktops and virtual machines list
// one for the firmware's PS/2 emulation. Without a built-in keyboard the default choice accepts
// every keyboard.
TEST_F(KeyboardFilterTest, AnI8042KeyboardIsBuiltInOnlyWhereTheMachineHasALidOrABattery)
{
    using Supply = KeyboardFixture::PowerSupply;
    // Not a full keyboard, so it never appears in a list. It is here only as the sign of a
    // portable machine.
    const FixtureDevice lidSwitch{13, "LNXSYSTM:00/PNP0C0D:00", BUS_HOST, 0x0000, 0x0005, "Lid Switch", false};
    // The same two keyboards are played on each machine. What differs is the signs of portability,
    // and with them whether the USB keyboard passes under the default choice.
    struct Row {
        const char* machine;
        QList<FixtureDevice> more; // beside the i8042 and the USB keyboard
        QList<Supply> supplies;
        bool usbAccepted;
    };
    // Only the machine's own battery counts: one of scope Device belongs to a mouse, and a UPS is
    // another type of supply. In the first three rows nothing is built in, so the default choice
    // lets USB through. In the last two the i8042 keyboard is built in and USB is refused.
    const Row rows[] = {
        {"desktop or virtual machine", {}, {}, true},
        {"desktop with a wireless mouse's battery", {}, {{"hidpp_battery_0", "Battery", "Device"}}, true},
        {"desktop on a UPS", {}, {{"ups", "UPS"}}, true},
        {"laptop: a battery", {}, {{"BAT0"}}, false},
        {"laptop: a lid switch", {lidSwitch}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        const QList<FixtureDevice> attached = QList<FixtureDevice>{kDevices[0], kDevices[2]} + row.more;
        // The tree must be rebuilt before stack() is called, because the stack is given the root
        // held in m_sysfs at that moment.
        m_sysfs = buildSysfs(attached, row.supplies);
        const auto s = stack(attached);
        s->registerNoted(5);
        // Stricter than checking that something ran: exactly one down and one up must come, in
        // that order.
        const auto press = [&] {
            m_monitor.flagsChanged(59, InputMonitor::ControlFlag);
            m_monitor.flagsChanged(59, 0);
            return s->takeCalls() == QStringList{QStringLiteral("5 down"), QStringLiteral("5 up")};
        };
        input(2); // USB
        EXPECT_EQ(press(), row.usbAccepted);
        // Accepted on every machine, but for different reasons: on a laptop it is the built-in
        // keyboard, on a desktop the default choice accepts all.
        input(0); // i8042
        EXPECT_TRUE(press());
        m_monitor.keyInput({.sourceId = -1,
                            .evdev = InputMonitor::EvdevIdentity{.busType = BUS_USB, .vendor = 0x046d, .product = 0xc31c},
                            .pressed = true});
        EXPECT_EQ(press(), row.usbAccepted) << "the evdev reader's USB keyboard";
        m_monitor.keyInput({.sourceId = -2,
                            .evdev = InputMonitor::EvdevIdentity{.busType = BUS_I8042, .vendor = 0x0001, .product = 0x0001},
                            .pressed = true});
        EXPECT_TRUE(press()) << "the evdev reader's i8042 keyboard";
        // On a laptop this keyboard is folded into the built_in entry, so its own id 1_1 must be
        // absent from the list.
        EXPECT_EQ(ids(s->keyboards.availableKeyboards()).contains(QStringLiteral("1_1 AT Translated Set 2 keyboard")),
                  row.usbAccepted)
            << "a desktop's i8042 keyboard is one to choose";
    }
}

TEST_F(KeyboardFilterTest, BeforeAnyKeyboardSentKeysAnUnlistedChoiceAcceptsEverything)
{
    // The counterpart of a listed choice, which refuses everything until its keyboard has sent a
    // key. Were an unlisted one as strict, a choice whose keyboard is gone would leave the
    // shortcut dead.
    const auto s = stack(kDevices, QStringLiteral("9_9"));
    s->registerNoted(5);
    m_monitor.flagsChanged(59, InputMonitor::ControlFlag);
    // No up call is expected, since Control is not lifted in this test.
    EXPECT_EQ(s->takeCalls(), QStringList{QStringLiteral("5 down")});
    EXPECT_EQ(s->manager.lastKeyboardEvent(), std::nullopt);
}

TEST_F(KeyboardFilterTest, AMonitorThatCannotStartSaysSo)
{
    // The answer has to be set before stack() is called: the message is looked for as soon as the
    // stack is ready.
    m_monitor.availabilityAnswer = {.state = InputMonitor::State::Unavailable};
    EXPECT_TRUE(stack(kDevices)->printed.contains(QStringLiteral("Failed to create HID manager")));
    m_monitor.availabilityAnswer = {.state = InputMonitor::State::SelectionFailed, .errorCode = 2};
    const auto s = stack(kDevices);
    EXPECT_TRUE(s->printed.contains(QStringLiteral("Failed to open HID manager: 2")));
    // kDevices is attached, yet nothing is matched once opening has failed. The stack still gets
    // ready because the offered list does not depend on the monitor alone.
    EXPECT_TRUE(s->hid.connectedKeyboards().isEmpty());
}
