// The focus tracker where libatspi cannot reach the accessibility bus.
#include "platform/accessibility/AccessibilityFocusTracker.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(AccessibilityFocusTrackerTest, WithoutTheAccessibilityBusNothingStartsAndTheProcessLives)
{
    // libatspi connects once per process: a child of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/accessibility-bus");
            AccessibilityFocusTracker tracker;
            const bool started = tracker.start() || tracker.start(); // as each permission check retries
            const bool found = AccessibilityElement::application(QCoreApplication::applicationPid()).has_value();
            std::exit(started || found ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
