/*
 * Checks that the real-time test window's page follows its window: the view is created hidden,
 * resized and then shown, and the root item must come to the same size.
 */
#include "qml/RealtimeTestWindow.h"
#include "qml/UiModule.h"
#include "support/TestEnvironment.h"

#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

TEST(RealtimeTestWindow, ThePageFillsTheWindowItIsGiven)
{
    UiModule::useBasicStyle(); // as the application does before any page loads
    const std::unique_ptr<QQuickView> window = RealtimeTestWindow::create();
    ASSERT_EQ(window->status(), QQuickView::Ready);
    EXPECT_FALSE(window->isVisible());
    window->resize(640, 480);
    window->show();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return window->rootObject()->size() == QSizeF(640, 480); }));
}
