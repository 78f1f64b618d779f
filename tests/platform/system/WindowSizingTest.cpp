#include "platform/system/WindowSizing.h"

#include <gtest/gtest.h>

TEST(WindowSizing, ThePreferredSizeIsCutToTheAvailableArea)
{
    struct Case {
        QSize preferred;
        QRect available;
        QSize fitted;
    };
    const Case cases[] = {
        {{960, 900}, {0, 0, 1280, 800}, {960, 800}},
        {{960, 900}, {0, 27, 800, 573}, {800, 573}}, // a panel at the top
        {{400, 300}, {0, 0, 1280, 800}, {400, 300}},
        {{960, 900}, {}, {960, 900}}, // no screen to ask
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowSizing::fitted(c.preferred, c.available), c.fitted);
}

// The main window's way: at most 90 % of the area, at least its minimum, and the minimum gives
// way where even it would not fit in that share (a 1280 × 800 or 1920 × 1080 screen at scale 2 is
// 640 × 400 or 960 × 540 points, less the panels).
TEST(WindowSizing, AShareOfTheAreaAndAMinimumThatGivesWay)
{
    struct Case {
        QSize preferred;
        QRect available;
        QSize fitted;
    };
    const QSize minimum(760, 500);
    const Case cases[] = {
        {{1120, 860}, {0, 0, 1920, 1050}, {1120, 860}},  // scale 1, 1920 × 1080 with a panel
        {{1120, 860}, {0, 0, 1280, 770}, {1120, 693}},   // scale 1, 1280 × 800
        {{1120, 860}, {0, 27, 960, 513}, {864, 461}},    // scale 2, 1920 × 1080 with a panel
        {{1120, 860}, {0, 0, 640, 400}, {576, 360}},     // scale 2, 1280 × 800: the minimum gives way
        {{700, 400}, {0, 0, 1920, 1050}, {760, 500}},    // a remembered size below the minimum
        {{1120, 860}, {}, {1120, 860}},                  // no screen to ask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.available.width()).arg(c.available.height()).toStdString());
        EXPECT_EQ(WindowSizing::fitted(c.preferred, c.available, minimum, 0.9), c.fitted);
    }
}
