// Against the test environment's Secret Service (gnome-keyring on the private session bus).
#include "platform/store/LibsecretSecretStore.h"
#include "platform/store/SecretStore.h"
#include "platform/store/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(SecretService, StoresReadsAndRemovesSecretsPerScope)
{
    ASSERT_TRUE(LibsecretSecretStore::isAvailable()) << "run inside scripts/test-env --with secrets";
    LibsecretSecretStore first(QStringLiteral("/scope/one"));
    LibsecretSecretStore second(QStringLiteral("/scope/two"));
    using Lookup = SecretStore::Lookup;
    ASSERT_TRUE(first.write(QStringLiteral("/user/jwt"), QStringLiteral("token-1")));
    EXPECT_EQ(first.read(QStringLiteral("/user/jwt")), Lookup::found(QStringLiteral("token-1")));
    EXPECT_EQ(second.read(QStringLiteral("/user/jwt")), Lookup::absent());
    ASSERT_TRUE(first.write(QStringLiteral("/user/jwt"), QStringLiteral("token-2")));
    EXPECT_EQ(first.read(QStringLiteral("/user/jwt")), Lookup::found(QStringLiteral("token-2")));
    EXPECT_TRUE(first.remove(QStringLiteral("/user/jwt")));
    EXPECT_EQ(first.read(QStringLiteral("/user/jwt")), Lookup::absent());
    EXPECT_TRUE(first.remove(QStringLiteral("/user/jwt"))); // nothing left to remove
}

TEST(SecretService, TheDefaultStoreUsesItAndWritesNoSecretFile)
{
    const QString folder = TestEnvironment::home() + QStringLiteral("/profile");
    QDir().mkpath(folder);
    auto secrets = SecretStore::createDefault(folder);
    EXPECT_EQ(secrets->backendName(), QStringLiteral("undecided")); // the bus is asked at first use
    SecretStore* chosen = secrets.get();
    {
        SettingsStore store({.filePath = folder + QStringLiteral("/settings.json"),
                             .secrets = std::move(secrets),
                             .secretKeys = {QStringLiteral("/user/jwt")}});
        store.setString(QStringLiteral("/user/jwt"), QStringLiteral("keyring-token"));
        EXPECT_EQ(chosen->backendName(), QStringLiteral("secret-service"));
    }
    SettingsStore reopened({.filePath = folder + QStringLiteral("/settings.json"),
                            .secrets = SecretStore::createDefault(folder),
                            .secretKeys = {QStringLiteral("/user/jwt")}});
    EXPECT_EQ(reopened.string(QStringLiteral("/user/jwt")), QStringLiteral("keyring-token"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/secrets.json")));
    reopened.remove(QStringLiteral("/user/jwt"));
}
