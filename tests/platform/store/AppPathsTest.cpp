/*
 * Checks that the app's folders are derived from the test environment's home folder and that a
 * relative resource path becomes a qrc URL with a leading slash.
 */
#include "platform/store/AppPaths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(AppPaths, FoldersFollowTheXdgLocations)
{
    const QString home = TestEnvironment::home();
    EXPECT_EQ(AppPaths::documents(), home + QStringLiteral("/Documents"));
    EXPECT_EQ(AppPaths::applicationSupport(), home + QStringLiteral("/.local/share/vorlin"));
    EXPECT_EQ(AppPaths::configuration(), home + QStringLiteral("/.config/vorlin"));
    EXPECT_EQ(AppPaths::resourceUrl(QStringLiteral("web/a.html")), QUrl(QStringLiteral("qrc:/web/a.html")));
}
