// Against the test environment's X server, where no compositing manager runs: the test takes the
// compositing manager's selection itself, as one does when it starts.
#include "platform/x11/CompositorWatch.h"
#include "platform/x11/X11Connection.h"
#include "support/TestEnvironment.h"
#include "support/X11TestWindows.h"

#include <gtest/gtest.h>

#include <optional>

using TestEnvironment::waitUntil;

namespace {

QByteArray managerSelection()
{
    return "_NET_WM_CM_S" + QByteArray::number(X11Connection().screenNumber());
}

} // namespace

TEST(CompositorWatch, SeesACompositorComeAndGoWithoutBeingAsked)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
    X11TestWindows desktop;
    ASSERT_TRUE(desktop.connected());
    CompositorWatch watch;
    QList<bool> changes;
    QObject::connect(&watch, &CompositorWatch::runningChanged, [&changes](bool running) { changes.append(running); });
    EXPECT_FALSE(watch.isRunning());

    const xcb_window_t manager = desktop.selectionOwner(managerSelection().constData());
    ASSERT_TRUE(waitUntil([&] { return watch.isRunning(); })) << "a compositor that starts";
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(CompositorWatch().isRunning()) << "one that runs already when the watch starts";

    desktop.destroy(manager);
    ASSERT_TRUE(waitUntil([&] { return !watch.isRunning(); })) << "a compositor that quits";

    // One whose connection ends without giving up anything (it crashed).
    std::optional<X11TestWindows> crashing(std::in_place);
    crashing->selectionOwner(managerSelection().constData());
    ASSERT_TRUE(waitUntil([&] { return watch.isRunning(); }));
    crashing.reset();
    ASSERT_TRUE(waitUntil([&] { return !watch.isRunning(); }));
    EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
}
