#include "services/UserManager.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records what the settings file held when the token was removed.
class RecordingSecretStore : public SecretStore {
public:
    RecordingSecretStore(QString settingsPath, QByteArray* fileAtTokenRemoval, const bool* refuseRemoval)
        : m_settingsPath(std::move(settingsPath)), m_fileAtTokenRemoval(fileAtTokenRemoval), m_refuseRemoval(refuseRemoval)
    {
    }
    Lookup read(const QString& key) override
    {
        return m_values.contains(key) ? Lookup::found(m_values.value(key)) : Lookup::absent();
    }
    bool write(const QString& key, const QString& value) override
    {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString& key) override
    {
        if (*m_refuseRemoval)
            return false;
        QFile file(m_settingsPath);
        if (key == UserManager::TokenKey && file.open(QIODevice::ReadOnly))
            *m_fileAtTokenRemoval = file.readAll();
        m_values.remove(key);
        return true;
    }
    QString backendName() const override { return QStringLiteral("recording"); }

private:
    QString m_settingsPath;
    QByteArray* m_fileAtTokenRemoval;
    const bool* m_refuseRemoval;
    QHash<QString, QString> m_values;
};

class UserManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = m_folder.filePath(QStringLiteral("settings.json"));
        SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(SettingsStore::Options{
            .filePath = path,
            .secrets = std::make_unique<RecordingSecretStore>(path, &m_fileAtTokenRemoval, &m_refuseRemoval),
            .secretKeys = SettingsManager::secretKeys(),
            .secretRetryDelay = std::chrono::hours(1),
        }));
    }

    SettingsStore& store() { return SettingsManager::defaults(); }

    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/user-XXXXXX")};
    QByteArray m_fileAtTokenRemoval;
    bool m_refuseRemoval = false;
};

} // namespace

TEST_F(UserManagerTest, SignedInMeansATextTokenAndATextPhone)
{
    using Value = std::optional<SettingsStore::Value>;
    struct Case {
        Value token;
        Value phone;
        bool signedIn;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("138"), true},
        {QStringLiteral("t"), QString(), true},
        {std::nullopt, QStringLiteral("138"), false},
        {QStringLiteral("t"), std::nullopt, false},
        {true, QStringLiteral("138"), false},
        {QStringLiteral("t"), qint64(138), false},
    };
    for (const Case& c : cases) {
        store().set(UserManager::TokenKey, c.token);
        store().set(UserManager::PhoneKey, c.phone);
        EXPECT_EQ(UserManager::isLoggedIn(), c.signedIn);
    }
    store().setString(UserManager::TokenKey, QStringLiteral("only-token"));
    store().remove(UserManager::PhoneKey);
    EXPECT_EQ(UserManager::shared().token(), QStringLiteral("only-token"));
}

TEST_F(UserManagerTest, LogoutDropsTheUserAndRemovesTheTokenLast)
{
    for (const QString& key : {UserManager::PhoneKey, UserManager::NameKey, UserManager::IdKey, UserManager::TokenKey})
        store().setString(key, QStringLiteral("v"));
    UserManager::shared().setUserInfoV2(User{.id = QStringLiteral("u1")});
    ASSERT_TRUE(UserManager::isLoggedIn());

    EXPECT_TRUE(UserManager::shared().logout());
    EXPECT_FALSE(UserManager::isLoggedIn());
    EXPECT_FALSE(UserManager::shared().token());
    EXPECT_FALSE(UserManager::shared().userInfoV2());
    for (const QString& key : {UserManager::PhoneKey, UserManager::NameKey, UserManager::IdKey})
        EXPECT_FALSE(store().contains(key));
    // The other keys were already gone from the file when the token went.
    ASSERT_FALSE(m_fileAtTokenRemoval.isNull());
    EXPECT_FALSE(m_fileAtTokenRemoval.contains("/user/"));

    EXPECT_TRUE(UserManager::shared().logout()); // harmless when signed out
    EXPECT_FALSE(UserManager::isLoggedIn());
}

TEST_F(UserManagerTest, ATokenTheSecretStoreKeepsIsReported)
{
    store().setString(UserManager::TokenKey, QStringLiteral("t"));
    store().setString(UserManager::PhoneKey, QStringLiteral("138"));
    m_refuseRemoval = true;
    LogCapture log;
    EXPECT_FALSE(UserManager::shared().logout());
    EXPECT_FALSE(UserManager::isLoggedIn());
    EXPECT_FALSE(UserManager::shared().token());
    EXPECT_TRUE(log.text().contains(QStringLiteral("[ERROR]")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[UserManager] 无法从密钥存储中删除登录令牌")));
}
