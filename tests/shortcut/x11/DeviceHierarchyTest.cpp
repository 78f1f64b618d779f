// Devices coming and going on the test X server: a master device pair made and removed again,
// whose XTEST keyboard and pointer are slaves the server adds and removes with it.
#include "platform/input/FunctionKeyReader.h"
#include "platform/input/X11InputMonitor.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The server's devices of that use whose name starts with the prefix.
QSet<int> devicesNamed(Display* display, const QByteArray& prefix, const QList<int>& uses)
{
    QSet<int> ids;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (uses.contains(devices[i].use) && QByteArray(devices[i].name).startsWith(prefix))
            ids.insert(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
    return ids;
}

QSet<int> slavesNamed(Display* display, const QByteArray& prefix)
{
    return devicesNamed(display, prefix, {XISlaveKeyboard, XISlavePointer});
}

void addMaster(Display* display, const QByteArray& name)
{
    XIAddMasterInfo add{.type = XIAddMaster, .name = const_cast<char*>(name.constData()), .send_core = True, .enable = True};
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(display, False);
}

// Removes the master pair (given by its pointer) with its slaves.
void removeMaster(Display* display, int masterPointer)
{
    XIRemoveMasterInfo remove{.type = XIRemoveMaster, .deviceid = masterPointer, .return_mode = XIFloating};
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    XSync(display, False);
}

int masterPointerNamed(Display* display, const QByteArray& prefix)
{
    const QSet<int> masters = devicesNamed(display, prefix, {XIMasterPointer});
    return masters.isEmpty() ? 0 : *masters.begin();
}

QByteArray uniqueName(const char* prefix)
{
    return prefix + QByteArray::number(QCoreApplication::applicationPid());
}

} // namespace

TEST(DeviceHierarchy, SlavesAddedAndRemovedReachTheObserversAndTheKeyboardList)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
    X11InputMonitor monitor({});
    ASSERT_EQ(monitor.availability().state, InputMonitor::State::Running);
    QList<std::pair<int, bool>> changes;
    monitor.addDeviceObserver([&changes](int sourceId, bool present) { changes.append({sourceId, present}); });
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const QByteArray name = uniqueName("vorlin-hierarchy-");

    addMaster(display, name);
    const QSet<int> slaves = slavesNamed(display, name);
    ASSERT_EQ(slaves.size(), 2) << "the new master's XTEST keyboard and pointer";
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        return std::count_if(changes.begin(), changes.end(), [&](const auto& change) {
                   return slaves.contains(change.first) && change.second;
               }) == 2;
    }));
    const auto listed = [&] {
        QSet<int> xtest;
        for (const InputMonitor::KeyboardInfo& keyboard : monitor.keyboards()) {
            if (slaves.contains(keyboard.sourceId) && keyboard.isXTest)
                xtest.insert(keyboard.sourceId);
        }
        return xtest.size();
    };
    EXPECT_EQ(listed(), 1) << "its XTEST keyboard is listed as one";

    const int master = masterPointerNamed(display, name);
    ASSERT_NE(master, 0);
    removeMaster(display, master);
    XCloseDisplay(display);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        return std::count_if(changes.begin(), changes.end(), [&](const auto& change) {
                   return slaves.contains(change.first) && !change.second;
               }) == 2;
    })) << "both slaves gone";
    EXPECT_EQ(listed(), 0);
}

// A keyboard can vanish between two of the listing's requests, both when asked and when the
// monitor lists them again after a change: the failed request is no answer, and the program
// carries on (an X error there once ended it).
TEST(DeviceHierarchy, KeyboardsVanishingWhileTheyAreListedAreLeftOut)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
    X11InputMonitor monitor({});
    ASSERT_EQ(monitor.availability().state, InputMonitor::State::Running);
    const QByteArray name = uniqueName("vorlin-churn-");
    constexpr int kRounds = 100; // an X error there came in the first few
    Display* display = XOpenDisplay(nullptr); // the churn thread's
    ASSERT_TRUE(display);
    std::atomic<int> rounds = 0;
    std::thread churn([&] {
        for (; rounds < kRounds; ++rounds) {
            addMaster(display, name);
            removeMaster(display, masterPointerNamed(display, name));
        }
    });
    while (rounds < kRounds) {
        monitor.keyboards();
        QCoreApplication::processEvents();
    }
    churn.join();
    XCloseDisplay(display);

    const QList<InputMonitor::KeyboardInfo> keyboards = monitor.keyboards();
    EXPECT_TRUE(std::any_of(keyboards.begin(), keyboards.end(), [](const auto& keyboard) { return keyboard.isXTest; }))
        << "the core XTEST keyboard is still listed";
    EXPECT_TRUE(std::none_of(keyboards.begin(), keyboards.end(), [&](const auto& keyboard) {
        return keyboard.name.toUtf8().startsWith(name);
    }));
}
