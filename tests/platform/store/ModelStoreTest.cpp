/*
 * Exercises the SQLite-backed item store on real files in a temporary folder: creating it, reading
 * it back and refusing files it can't use. Where the store's own interface isn't enough, the tests
 * open the same file through sqlite3 directly to plant a row or a foreign schema. Failures are
 * expected as a null store plus an Error with a domain and a readable reason.
 */
#include "platform/store/ModelStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

class ModelStoreTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }

    void writeFile(const QString& name, const QByteArray& contents)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // googletest builds a new fixture for each test, so each gets its own folder, removed with its
    // contents when the fixture goes.
    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/store-XXXXXX")};
};

} // namespace

TEST_F(ModelStoreTest, ANewStoreIsCreatedEmptyAndOpensAgain)
{
    Error error;
    // Neither nested nor folder exists yet, so opening must create the missing parents too.
    const QString file = path(QStringLiteral("nested/folder/default.store"));
    {
        auto store = ModelStore::open(file, &error);
        ASSERT_TRUE(store) << error.description.toStdString();
        const auto items = store->items(&error);
        ASSERT_TRUE(items);
        EXPECT_TRUE(items->isEmpty());
    }
    // The first store went out of scope above, so this opens an existing file rather than creating
    // one.
    auto again = ModelStore::open(file, &error);
    ASSERT_TRUE(again) << error.description.toStdString();
    EXPECT_EQ(again->items(&error)->size(), 0);
}

TEST_F(ModelStoreTest, StoredItemsAreRead)
{
    Error error;
    const QString file = path(QStringLiteral("items.store"));
    // Opened only to create the file and its item table; the returned store is dropped at once,
    // before sqlite3 writes to the file.
    ASSERT_TRUE(ModelStore::open(file, &error));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, "INSERT INTO item (id, timestamp) VALUES (7, 1742040000.5)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);

    const auto items = ModelStore::open(file, &error)->items(&error);
    ASSERT_TRUE(items && items->size() == 1);
    EXPECT_EQ(items->first().persistentId, 7);
    // The column holds seconds with a fraction: 1742040000.5 s is 1742040000500 ms, so the half
    // second must survive.
    EXPECT_EQ(items->first().timestamp.toMSecsSinceEpoch(), 1742040000500);
}

TEST_F(ModelStoreTest, UnusableFilesAreErrorsThatSayWhy)
{
    writeFile(QStringLiteral("garbage.store"), QByteArray(4096, 'x'));
    writeFile(QStringLiteral("blocker"), "a file where a folder belongs");
    const QString other = path(QStringLiteral("other.store"));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &database), SQLITE_OK);
    // The result isn't checked here, but if this failed, the version text expected below would be
    // missing from the error.
    sqlite3_exec(database, "CREATE TABLE metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                           "INSERT INTO metadata VALUES ('schema_version', '2.0.0')", nullptr, nullptr, nullptr);
    sqlite3_close(database);

    // Each file fails at a different stage: its content, its parent folder, which is a plain file
    // here, and its recorded schema version.
    const std::pair<QString, QString> cases[] = {
        {path(QStringLiteral("garbage.store")), QStringLiteral("not a database")},
        {path(QStringLiteral("blocker/default.store")), QStringLiteral("cannot create the folder")},
        {other, QStringLiteral("schema version 2.0.0")},
    };
    for (const auto& [file, reason] : cases) {
        // A new Error for each case, so a description left by the previous one can't satisfy the
        // checks.
        Error error;
        EXPECT_FALSE(ModelStore::open(file, &error)) << file.toStdString();
        EXPECT_EQ(error.domain, QStringLiteral("ModelStore"));
        EXPECT_TRUE(error.description.contains(reason)) << error.description.toStdString();
    }
}
