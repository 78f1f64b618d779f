// Reply bodies of the maker's API kept as files, the fuzzer's seeds and findings among them.
#include "api/APIResponse.h"
#include "support/ReaderFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(Envelope, FixturesDecodeAsNamed)
{
    expectReadsAsNamed(QStringLiteral("api"),
                       [](const QString& fixture) { return Envelope::decode(TestEnvironment::fixture(fixture)).ok(); });
}
