// Against the test environment's Secret Service (gnome-keyring on the private session bus).
#include "platform/store/FileSecretStore.h"
#include "platform/store/LibsecretSecretStore.h"
#include "platform/store/SecretStore.h"
#include "platform/store/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The same key under two scopes names two separate secrets, so what the first store writes is
// absent for the second. Writing a key again replaces its value: a single removal afterwards
// leaves nothing behind.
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
    // Kept because the unique_ptr is about to move into the settings store. The pointer is good
    // only while that store lives, so it is used inside the block alone.
    SecretStore* chosen = secrets.get();
    {
        SettingsStore store({.filePath = folder + QStringLiteral("/settings.json"),
                             .secrets = std::move(secrets),
                             .secretKeys = {QStringLiteral("/user/jwt")}});
        store.setString(QStringLiteral("/user/jwt"), QStringLiteral("keyring-token"));
        // The write was the first use, and with it the default store settled on its backend.
        EXPECT_EQ(chosen->backendName(), QStringLiteral("secret-service"));
    }
    SettingsStore reopened({.filePath = folder + QStringLiteral("/settings.json"),
                            .secrets = SecretStore::createDefault(folder),
                            .secretKeys = {QStringLiteral("/user/jwt")}});
    EXPECT_EQ(reopened.string(QStringLiteral("/user/jwt")), QStringLiteral("keyring-token"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/secrets.json")));
    // The keyring belongs to the session and not to this folder, so the token is taken out again
    // instead of staying there for later tests.
    reopened.remove(QStringLiteral("/user/jwt"));
}

// Reading through the default store is what moves a token: it is found in the file, stored in the
// keyring and taken out of the file. Both places are then asked directly, past the default store,
// to show where the token really is.
TEST(SecretService, ATokenLeftInTheSecretFileMovesIntoItAndASignOutLeavesItNowhere)
{
    ASSERT_TRUE(LibsecretSecretStore::isAvailable()) << "run inside scripts/test-env --with secrets";
    const QString folder = TestEnvironment::home() + QStringLiteral("/left-in-file");
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + SecretStore::FallbackFileName;
    // As a session without a Secret Service left it.
    ASSERT_TRUE(FileSecretStore(file).write(QStringLiteral("/user/jwt"), QStringLiteral("file-token")));

    const auto secrets = SecretStore::createDefault(folder);
    EXPECT_EQ(secrets->read(QStringLiteral("/user/jwt")), SecretStore::Lookup::found(QStringLiteral("file-token")));
    EXPECT_EQ(FileSecretStore(file).read(QStringLiteral("/user/jwt")), SecretStore::Lookup::absent());
    // The default store uses the folder's absolute path as its scope, so a store opened with that
    // path sees the same secrets.
    LibsecretSecretStore keyring(QDir(folder).absolutePath());
    EXPECT_EQ(keyring.read(QStringLiteral("/user/jwt")), SecretStore::Lookup::found(QStringLiteral("file-token")));

    // Puts a token back into the file behind the default store's back, while the keyring still
    // holds the first one. The removal has to clear both places; a token left in the file would be
    // found by a later default store and moved into the keyring again.
    ASSERT_TRUE(FileSecretStore(file).write(QStringLiteral("/user/jwt"), QStringLiteral("again-in-file")));
    EXPECT_TRUE(secrets->remove(QStringLiteral("/user/jwt")));
    EXPECT_EQ(keyring.read(QStringLiteral("/user/jwt")), SecretStore::Lookup::absent());
    EXPECT_EQ(FileSecretStore(file).read(QStringLiteral("/user/jwt")), SecretStore::Lookup::absent());
}
