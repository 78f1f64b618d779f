// The model package's files and the catalogue, kept as files: the fuzzers' seeds and findings.
#include "localASR/AvailableModelsManager.h"
#include "localASR/CMVNNormalizer.h"
#include "localASR/TokenDecoder.h"
#include "support/ReaderFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

// Feeds the stored cmvn, tokens and catalogue fixtures to their readers, with each lambda telling
// expectReadsAsNamed() whether the file was accepted.
TEST(ModelFiles, FixturesReadAsNamed)
{
    // loadFromFile() and loadTokens() return an error when they fail, hence the negation;
    // parseCatalogue() returns the value itself.
    expectReadsAsNamed(QStringLiteral("cmvn"), [](const QString& fixture) {
        CMVNNormalizer cmvn;
        return !cmvn.loadFromFile(TestEnvironment::fixturePath(fixture));
    });
    expectReadsAsNamed(QStringLiteral("tokens"), [](const QString& fixture) {
        TokenDecoder decoder(TestEnvironment::fixturePath(fixture));
        return !decoder.loadTokens();
    });
    expectReadsAsNamed(QStringLiteral("catalogue"), [](const QString& fixture) {
        QString error;
        return AvailableModelsManager::parseCatalogue(TestEnvironment::fixture(fixture), &error).has_value();
    });
}
