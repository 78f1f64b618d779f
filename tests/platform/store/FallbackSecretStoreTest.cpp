#include "platform/store/FallbackSecretStore.h"
#include "platform/store/FileSecretStore.h"
#include "support/TestEnvironment.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Lookup = SecretStore::Lookup;

// A Secret Service in memory; while locked it answers nothing.
struct ServiceState {
    QHash<QString, QString> secrets;
    bool locked = false;
};

class MemoryService final : public SecretStore {
public:
    explicit MemoryService(std::shared_ptr<ServiceState> state) : m_state(std::move(state)) {}
    Lookup read(const QString& key) override
    {
        if (m_state->locked)
            return Lookup::failed();
        return m_state->secrets.contains(key) ? Lookup::found(m_state->secrets.value(key)) : Lookup::absent();
    }
    bool write(const QString& key, const QString& value) override
    {
        if (!m_state->locked)
            m_state->secrets.insert(key, value);
        return !m_state->locked;
    }
    bool remove(const QString& key) override
    {
        if (!m_state->locked)
            m_state->secrets.remove(key);
        return !m_state->locked;
    }
    QString backendName() const override { return QStringLiteral("secret-service"); }

private:
    std::shared_ptr<ServiceState> m_state;
};

const QString kKey = QStringLiteral("/user/jwt");

class FallbackSecretStoreTest : public testing::Test {
protected:
    // The store as one launch makes it: with the service running or not.
    std::unique_ptr<FallbackSecretStore> launch(bool serviceRuns)
    {
        return std::make_unique<FallbackSecretStore>(
            [this, serviceRuns]() -> std::unique_ptr<SecretStore> {
                ++m_choices;
                return serviceRuns ? std::make_unique<MemoryService>(m_service) : nullptr;
            },
            std::make_unique<FileSecretStore>(filePath()));
    }
    QString filePath() const { return m_folder.filePath(QStringLiteral("secrets.json")); }
    Lookup inFile() { return FileSecretStore(filePath()).read(kKey); }

    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/fallback-XXXXXX")};
    std::shared_ptr<ServiceState> m_service = std::make_shared<ServiceState>();
    int m_choices = 0;
};

} // namespace

TEST_F(FallbackSecretStoreTest, ChoosesItsStoreAtTheFirstCallNotBefore)
{
    const auto store = launch(false);
    EXPECT_EQ(m_choices, 0);
    EXPECT_EQ(store->backendName(), QStringLiteral("undecided"));
    EXPECT_EQ(store->read(kKey), Lookup::absent());
    EXPECT_TRUE(store->write(kKey, QStringLiteral("v")));
    EXPECT_EQ(store->read(kKey), Lookup::found(QStringLiteral("v")));
    EXPECT_EQ(store->backendName(), QStringLiteral("file"));
    EXPECT_EQ(m_choices, 1);
}

// Launches with and without a Secret Service in turn: the token is kept in one place only, and a
// sign-out, with the service or without, leaves it nowhere.
TEST_F(FallbackSecretStoreTest, ATokenLeftInTheFileMovesIntoTheServiceAndASignOutClearsBoth)
{
    // Signed in where no service ran.
    ASSERT_TRUE(launch(false)->write(kKey, QStringLiteral("file-token")));
    ASSERT_EQ(inFile(), Lookup::found(QStringLiteral("file-token")));

    // With the service, the file's token is read, moves over and leaves the file; it wins over an
    // older one the service held from before.
    m_service->secrets.insert(kKey, QStringLiteral("older-token"));
    {
        const auto store = launch(true);
        EXPECT_EQ(store->read(kKey), Lookup::found(QStringLiteral("file-token")));
        EXPECT_EQ(m_service->secrets.value(kKey), QStringLiteral("file-token"));
        EXPECT_EQ(inFile(), Lookup::absent());
        EXPECT_EQ(store->read(kKey), Lookup::found(QStringLiteral("file-token")));
    }

    // A locked keyring takes nothing: the token stays in the file and still reads.
    ASSERT_TRUE(launch(false)->write(kKey, QStringLiteral("second-file-token")));
    m_service->locked = true;
    EXPECT_EQ(launch(true)->read(kKey), Lookup::found(QStringLiteral("second-file-token")));
    EXPECT_EQ(inFile(), Lookup::found(QStringLiteral("second-file-token")));
    m_service->locked = false;

    // A sign-in with the service leaves no older copy in the file to come back later.
    EXPECT_TRUE(launch(true)->write(kKey, QStringLiteral("service-token")));
    EXPECT_EQ(inFile(), Lookup::absent());
    EXPECT_EQ(launch(true)->read(kKey), Lookup::found(QStringLiteral("service-token")));

    // A sign-out with the service clears the file too.
    ASSERT_TRUE(launch(false)->write(kKey, QStringLiteral("third-file-token")));
    m_service->secrets.insert(kKey, QStringLiteral("service-token"));
    const auto store = launch(true);
    EXPECT_TRUE(store->remove(kKey));
    EXPECT_EQ(inFile(), Lookup::absent());
    EXPECT_FALSE(m_service->secrets.contains(kKey));
    EXPECT_EQ(store->read(kKey), Lookup::absent());
    EXPECT_EQ(launch(false)->read(kKey), Lookup::absent());

    // The reverse: signed in with the service, signed out where none ran; the service's token
    // goes when it next answers, and a later sign-in is kept.
    m_service->secrets.insert(kKey, QStringLiteral("service-token"));
    EXPECT_TRUE(launch(false)->remove(kKey));
    EXPECT_EQ(launch(true)->read(kKey), Lookup::absent());
    EXPECT_FALSE(m_service->secrets.contains(kKey));
    EXPECT_TRUE(launch(true)->write(kKey, QStringLiteral("new-token")));
    EXPECT_EQ(launch(true)->read(kKey), Lookup::found(QStringLiteral("new-token")));
}
