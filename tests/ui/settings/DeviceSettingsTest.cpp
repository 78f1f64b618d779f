// The keyboard and audio-input cards over real device managers on a sysfs fixture and a fake
// sound server: entries, marks, detail blocks, stored ids and the menu rebuilds.
#include "ui/settings/DeviceSettingsViewModel.h"
#include "ui/settings/SettingsFixture.h"

#include <linux/input.h>

namespace {

using Fake = FakeAudioDeviceBackend;

// Attaches keyboards or audio sources through the settings fixture, makes a page and works on its
// device view model. entries() flattens the lists into strings, so one comparison covers order,
// names and marks. A choice goes through the view model to the device manager and into the stored
// settings, and the tests read it back at those points. The effects object counts menu rebuilds,
// which audio choices cause and keyboard choices do not.
const KeyboardFixture::Device kLaptop{0, "platform/i8042/serio0", BUS_I8042, 0x0001, 0x0001,
                                      "AT Translated Set 2 keyboard", true};
const QList<KeyboardFixture::PowerSupply> kLaptopBattery{{QStringLiteral("BAT0")}};
// Vendor 1452 and product 615 give the id "1452_615" that the tests choose by.
const KeyboardFixture::Device kExternal{2, "pci0000:00/usb1/1-2", BUS_USB, 1452, 615, "Magic Keyboard", true, "removable"};

// Each entry as "<id> <name> [●] [(内置)] [(默认)]".
QStringList entries(const QVariantList& list)
{
    // A key that an entry lacks reads as false, so its mark is simply left out. The marks are
    // appended in a fixed order, which the expected strings must follow.
    QStringList texts;
    for (const QVariant& value : list) {
        const QVariantMap entry = value.toMap();
        QString text = entry.value("id").toString() + QLatin1Char(' ') + entry.value("name").toString();
        if (entry.value("isActive").toBool())
            text += QStringLiteral(" ●");
        if (entry.value("isBuiltIn").toBool())
            text += QStringLiteral(" (内置)");
        if (entry.value("isDefault").toBool())
            text += QStringLiteral(" (默认)");
        texts.append(text);
    }
    return texts;
}

using DeviceSettingsTest = SettingsFixture;

} // namespace

TEST_F(DeviceSettingsTest, TheBuiltInKeyboardAloneIsListedChosenAndConnected)
{
    attachKeyboards({kLaptop}, kLaptopBattery);
    const auto page = makePage();
    const DeviceSettingsViewModel& devices = *page->devices();
    // The built-in keyboard gets a fixed id and a fixed name; neither its vendor and product
    // numbers nor its own device name show up.
    EXPECT_EQ(entries(devices.keyboards()), QStringList{QStringLiteral("built_in 内置键盘 ● (内置)")});
    // Nothing has been chosen yet, so this is the selection made by default.
    EXPECT_EQ(devices.selectedKeyboardID(), QStringLiteral("built_in"));
    const QVariantMap detail = devices.selectedKeyboard();
    EXPECT_EQ(detail.value("name").toString(), QStringLiteral("内置键盘"));
    EXPECT_TRUE(detail.value("isActive").toBool());
    EXPECT_TRUE(detail.value("isBuiltIn").toBool()); // the page hides the device-ID line for it
}

TEST_F(DeviceSettingsTest, ChoosingAKeyboardStoresItsIdAtOnce)
{
    // The devices are attached before the page is made, so its first list already has both.
    attachKeyboards({kLaptop, kExternal}, kLaptopBattery);
    const auto page = makePage();
    DeviceSettingsViewModel& devices = *page->devices();
    EXPECT_EQ(entries(devices.keyboards()),
              (QStringList{QStringLiteral("built_in 内置键盘 ● (内置)"), QStringLiteral("1452_615 Magic Keyboard ●")}));
    devices.chooseKeyboard(QStringLiteral("1452_615"));
    EXPECT_EQ(stored(QString::fromLatin1(KeyboardManager::SelectedDeviceKey)), QStringLiteral("1452_615"));
    EXPECT_EQ(keyboards().selectedKeyboardID(), QStringLiteral("1452_615"));
    // The detail block follows the choice without a reload of the page.
    EXPECT_EQ(devices.selectedKeyboard().value("deviceId").toString(), QStringLiteral("1452_615"));
    EXPECT_FALSE(devices.selectedKeyboard().value("isBuiltIn").toBool());
    devices.chooseKeyboard(QStringLiteral("built_in"));
    EXPECT_EQ(stored(QString::fromLatin1(KeyboardManager::SelectedDeviceKey)), QStringLiteral("built_in"));
    // Neither of the two keyboard choices above touches the menu, unlike an audio choice.
    EXPECT_EQ(effects.menuRebuilds, 0);

    // A stored keyboard that is not attached: no mark, no detail block.
    keyboards().setSelectedKeyboardID(QStringLiteral("9_9"));
    EXPECT_TRUE(devices.selectedKeyboard().isEmpty());
}

TEST_F(DeviceSettingsTest, AudioEntriesMarksAndOneSelectionThenOneMenuRebuild)
{
    auto internal = Fake::source(QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo"), QStringLiteral("内置麦克风"),
                                 AudioTransport::BuiltIn);
    auto usb = Fake::source(QStringLiteral("alsa_input.usb-mic"), QStringLiteral("USB Mic"));
    // The second argument names the default source, which is why the internal microphone alone
    // carries the default mark below.
    setSources({internal, usb}, internal.name);
    const auto page = makePage();
    DeviceSettingsViewModel& devices = *page->devices();
    EXPECT_EQ(entries(devices.audioDevices()),
              (QStringList{QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo 内置麦克风 ● (内置) (默认)"),
                           QStringLiteral("alsa_input.usb-mic USB Mic ●")}));

    int selections = 0;
    // Connected after the page is made, so the count covers just the choices that follow.
    QObject::connect(&audioInputs(), &AudioInputManager::selectedDeviceChanged, [&] { ++selections; });
    devices.chooseAudioDevice(usb.name);
    // Selection and rebuild are each counted exactly once, which catches a choice that is applied
    // or announced twice.
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(effects.menuRebuilds, 1);
    EXPECT_EQ(devices.selectedAudioDeviceID(), usb.name);
    // An audio device is stored by its source name, which also serves as its id in the list.
    EXPECT_EQ(stored(QString::fromLatin1(AudioInputManager::SelectedDeviceKey)), usb.name);
    const QVariantMap detail = devices.selectedAudioDevice();
    EXPECT_EQ(detail.value("name").toString(), QStringLiteral("USB Mic"));
    EXPECT_EQ(detail.value("deviceId").toString(), usb.name); // the source name, unchanged
    EXPECT_TRUE(detail.value("isActive").toBool());

    // Gone from the list meanwhile: nothing happens.
    devices.chooseAudioDevice(QStringLiteral("unplugged"));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(effects.menuRebuilds, 1);

    // Refreshing rebuilds the menu even though the sources are the same as before, taking the
    // count from 1 to 2.
    devices.refreshAudioDevices();
    EXPECT_EQ(effects.menuRebuilds, 2);
}

TEST_F(DeviceSettingsTest, NoAudioDeviceLeavesTheMenuUnmarkedAndNoDetail)
{
    // No sources are set beforehand, so the manager has nothing to select and the id stays empty.
    const auto page = makePage();
    EXPECT_TRUE(page->devices()->audioDevices().isEmpty());
    EXPECT_EQ(page->devices()->selectedAudioDeviceID(), QString());
    EXPECT_TRUE(page->devices()->selectedAudioDevice().isEmpty());
}
