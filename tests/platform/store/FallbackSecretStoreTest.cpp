#include "platform/store/FallbackSecretStore.h"
#include "platform/store/FileSecretStore.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FallbackSecretStore, ChoosesItsStoreAtTheFirstCallNotBefore)
{
    QTemporaryDir folder(TestEnvironment::home() + QStringLiteral("/fallback-XXXXXX"));
    int choices = 0;
    FallbackSecretStore store([&]() -> std::unique_ptr<SecretStore> {
        ++choices;
        return std::make_unique<FileSecretStore>(folder.filePath(QStringLiteral("secrets.json")));
    });
    EXPECT_EQ(choices, 0);
    EXPECT_EQ(store.backendName(), QStringLiteral("undecided"));
    EXPECT_EQ(store.read(QStringLiteral("k")), SecretStore::Lookup::absent());
    EXPECT_TRUE(store.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(store.read(QStringLiteral("k")), SecretStore::Lookup::found(QStringLiteral("v")));
    EXPECT_EQ(store.backendName(), QStringLiteral("file"));
    EXPECT_EQ(choices, 1);
}
