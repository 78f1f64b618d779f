/*
 * Compares a reader's verdict on each fixture in a folder with what the file's name prefix
 * promises.
 */
#include "ReaderFixtures.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

void expectReadsAsNamed(const QString& folder, const std::function<bool(const QString& fixture)>& reads)
{
    const QStringList names = TestEnvironment::fixtureNames(folder);
    ASSERT_FALSE(names.isEmpty()) << "no fixtures in " << folder.toStdString();
    for (const QString& name : names) {
        const QString fixture = folder + QLatin1Char('/') + name;
        // EXPECT_EQ keeps the loop going after a mismatch, so one run names each fixture that
        // misreads.
        EXPECT_EQ(reads(fixture), name.startsWith(QLatin1String("ok-"))) << fixture.toStdString();
    }
}
