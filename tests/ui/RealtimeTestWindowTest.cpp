/*
 * Checks the size the real-time test window opens with, first as plain arithmetic on a preferred
 * size and an available area, then on a window opened on the test screen.
 */
#include "qml/RealtimeTestWindow.h"
#include "qml/UiModule.h"
#include "support/TestEnvironment.h"
#include "ui/WindowSizing.h"

#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include <gtest/gtest.h>

TEST(WindowSizing, ThePreferredSizeIsCutToTheAvailableArea)
{
    struct Case {
        QSize preferred;
        QRect available;
        QSize fitted;
    };
    // Width and height are cut separately: 960x900 in an 800x573 area becomes 800x573, but in
    // 1280x800 only the height changes. A smaller size is not enlarged, and an empty area cuts
    // nothing.
    const Case cases[] = {
        {{960, 900}, {0, 0, 1280, 800}, {960, 800}},
        {{960, 900}, {0, 27, 800, 573}, {800, 573}}, // a panel at the top
        {{400, 300}, {0, 0, 1280, 800}, {400, 300}},
        {{960, 900}, {}, {960, 900}}, // no screen to ask
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowSizing::fitted(c.preferred, c.available), c.fitted);
}

TEST(RealtimeTestWindow, OpensNoLargerThanItsScreen)
{
    UiModule::useBasicStyle(); // as the application does before any page loads
    const std::unique_ptr<QQuickView> window = RealtimeTestWindow::open();
    ASSERT_EQ(window->status(), QQuickView::Ready);
    ASSERT_NE(window->screen(), nullptr);
    const QRect available = window->screen()->availableGeometry();
    // With 900 or more available, the height would need no cut and the size check below would
    // prove less.
    ASSERT_LT(available.height(), 900) << "the test screen should be smaller than the page";
    EXPECT_EQ(window->size(), QSize(960, 900).boundedTo(available.size()));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return window->rootObject()->size() == QSizeF(window->size()); }));
}
