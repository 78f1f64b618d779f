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
