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

namespace {

// The server's slave devices whose name starts with the prefix.
QSet<int> slavesNamed(Display* display, const QByteArray& prefix)
{
    QSet<int> ids;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if ((devices[i].use == XISlaveKeyboard || devices[i].use == XISlavePointer)
            && QByteArray(devices[i].name).startsWith(prefix))
            ids.insert(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
    return ids;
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
    const QByteArray name = "vorlin-hierarchy-" + QByteArray::number(QCoreApplication::applicationPid());

    XIAddMasterInfo add{.type = XIAddMaster, .name = const_cast<char*>(name.constData()), .send_core = True, .enable = True};
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(display, False);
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

    int master = 0;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllMasterDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XIMasterPointer && QByteArray(devices[i].name).startsWith(name))
            master = devices[i].deviceid;
    }
    XIFreeDeviceInfo(devices);
    ASSERT_NE(master, 0);
    XIRemoveMasterInfo remove{.type = XIRemoveMaster, .deviceid = master, .return_mode = XIFloating};
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        return std::count_if(changes.begin(), changes.end(), [&](const auto& change) {
                   return slaves.contains(change.first) && !change.second;
               }) == 2;
    })) << "both slaves gone";
    EXPECT_EQ(listed(), 0);
}
