// Property lists kept as files: the fuzzer's seeds and findings.
#include "support/ReaderFixtures.h"
#include "support/TestEnvironment.h"
#include "util/PropertyListReader.h"

#include <gtest/gtest.h>

TEST(PropertyListReader, FixturesReadAsNamed)
{
    expectReadsAsNamed(QStringLiteral("plist"), [](const QString& fixture) {
        return PropertyListReader::read(TestEnvironment::fixture(fixture)).ok();
    });
}
