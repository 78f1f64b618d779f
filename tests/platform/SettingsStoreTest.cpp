/*
 * Drives a settings store through real files in a temporary folder, with a second file for the
 * keys declared secret. Most checks write through one store and read through another opened on the
 * same paths, so what they see has been on disk. Warnings from the stores a test opens gather in
 * one list, which must stay empty on good files and name the trouble on corrupt ones. Other tests
 * pin the conversions between kinds, the split between the two files and writes from several
 * threads.
 */
#include "platform/FileSecretStore.h"
#include "platform/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The one key handed to the store as secret; other keys belong in the settings file.
const QString kJwt = QStringLiteral("/user/jwt");

class SettingsStoreTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
    // deleted with the fixture.
    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/settings-XXXXXX")};
    QStringList m_warnings;

    QString settingsPath() const { return m_folder.filePath(QStringLiteral("settings.json")); }
    QString secretsPath() const { return m_folder.filePath(QStringLiteral("secrets.json")); }

    // Builds a separate store over the same two files at each call, even while an earlier one is
    // alive. The warning callback captures the fixture, so a store must not outlive it.
    std::unique_ptr<SettingsStore> open()
    {
        return std::make_unique<SettingsStore>(SettingsStore::Options{
            .filePath = settingsPath(),
            .secrets = std::make_unique<FileSecretStore>(secretsPath()),
            .secretKeys = {kJwt},
            .warning = [this](const QString& message) { m_warnings << message; },
        });
    }

    // A file that cannot be opened reads as empty, so a check that something is absent needs a
    // file known to be written.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(SettingsStoreTest, TypedGettersFollowTheStandardSettingsRules)
{
    auto store = open();
    store->setBool(QStringLiteral("bool.true"), true);
    store->setString(QStringLiteral("text.true"), QStringLiteral("true"));
    store->setString(QStringLiteral("text.YES"), QStringLiteral("YES"));
    store->setString(QStringLiteral("text.false"), QStringLiteral("false"));
    // The leading space is skipped and reading stops at the first letter, so this counts as 12,
    // and as true.
    store->setString(QStringLiteral("text.12abc"), QStringLiteral(" 12abc"));
    store->setString(QStringLiteral("text.empty"), QString());
    store->setInteger(QStringLiteral("int.3"), 3);
    store->setDouble(QStringLiteral("double.2.7"), 2.7);

    struct Case {
        const char* key;
        std::optional<QString> string;
        bool boolean;
        qint64 integer;
        double doubleValue;
    };
    // Numbers and booleans do not read back as strings, though booleans read as 0 or 1 and 2.7 is
    // cut to 2 as an integer. An absent key gives false and zeros, so only string() and contains()
    // tell it from a stored empty text.
    const Case cases[] = {
        {"bool.true", std::nullopt, true, 1, 1.0},
        {"text.true", QStringLiteral("true"), true, 0, 0.0},
        {"text.YES", QStringLiteral("YES"), true, 0, 0.0},
        {"text.false", QStringLiteral("false"), false, 0, 0.0},
        {"text.12abc", QStringLiteral(" 12abc"), true, 12, 12.0},
        {"text.empty", QString(), false, 0, 0.0},
        {"int.3", std::nullopt, true, 3, 3.0},
        {"double.2.7", std::nullopt, true, 2, 2.7},
        {"absent", std::nullopt, false, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(store->string(key), c.string);
        EXPECT_EQ(store->boolean(key), c.boolean);
        EXPECT_EQ(store->integer(key), c.integer);
        EXPECT_DOUBLE_EQ(store->doubleValue(key), c.doubleValue);
    }
    EXPECT_TRUE(store->contains(QStringLiteral("text.empty"))); // present though empty
    EXPECT_FALSE(store->contains(QStringLiteral("absent")));
    EXPECT_FALSE(store->date(QStringLiteral("text.true")));
    EXPECT_FALSE(store->data(QStringLiteral("text.true")));
}

TEST_F(SettingsStoreTest, EveryKindSurvivesAReopenAndRemovalIsPersisted)
{
    // The odd 123 milliseconds show that a date is not rounded to seconds when stored.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1741000000123, Qt::UTC);
    // The length is given because the first byte is zero and would end the array at once. The
    // eight bytes are the seven written plus the literal's terminator; 0xff is not valid UTF-8, so
    // the bytes cannot pass as plain text.
    const QByteArray bytes("\x00\x01json\xff", 8);
    {
        auto store = open();
        store->setString(QStringLiteral("s"), QStringLiteral("中文 text"));
        store->setBool(QStringLiteral("b"), false);
        // This is 2^53 + 1, which a double cannot hold: stored through one it would come back as
        // 9007199254740992.
        store->setInteger(QStringLiteral("i"), Q_INT64_C(9007199254740993));
        store->setDouble(QStringLiteral("d"), 0.1);
        store->setDate(QStringLiteral("t"), when);
        store->setData(QStringLiteral("x"), bytes);
        store->setString(QStringLiteral("gone"), QStringLiteral("soon"));
        // Setting an empty optional removes the key, the same as never having set it once the file
        // is reopened.
        store->set(QStringLiteral("gone"), std::optional<SettingsStore::Value>());
    }
    // The block above has destroyed the first store, so these values can only come from the files.
    auto store = open();
    EXPECT_EQ(store->string(QStringLiteral("s")), QStringLiteral("中文 text"));
    // boolean() is false for an absent key too, so contains() is what proves that the stored false
    // survived.
    EXPECT_TRUE(store->contains(QStringLiteral("b")));
    EXPECT_FALSE(store->boolean(QStringLiteral("b")));
    EXPECT_EQ(store->integer(QStringLiteral("i")), Q_INT64_C(9007199254740993));
    EXPECT_EQ(store->doubleValue(QStringLiteral("d")), 0.1);
    EXPECT_EQ(store->date(QStringLiteral("t")), when);
    EXPECT_EQ(store->data(QStringLiteral("x")), bytes);
    EXPECT_FALSE(store->contains(QStringLiteral("gone")));
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join('\n').toStdString();
}

TEST_F(SettingsStoreTest, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty)
{
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Cut off in the middle: "a" is complete, yet it must not be rescued from a file that does
        // not parse.
        file.write("{\"a\": {\"string\": \"x\"}, \"b\": ");
    }
    auto store = open();
    EXPECT_FALSE(store->contains(QStringLiteral("a")));
    ASSERT_EQ(m_warnings.size(), 1);
    // The name's ending is left open here; the warning must carry the full name so that the user
    // can find the file.
    const QStringList aside = QDir(m_folder.path()).entryList({QStringLiteral("settings.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(m_warnings.first().contains(aside.first()));
    EXPECT_EQ(read(m_folder.filePath(aside.first())), QByteArray("{\"a\": {\"string\": \"x\"}, \"b\": "));

    store->setString(QStringLiteral("a"), QStringLiteral("fresh"));
    // Opened while the first store is still alive, so the write must have reached the disk without
    // waiting for that store to close.
    EXPECT_EQ(open()->string(QStringLiteral("a")), QStringLiteral("fresh"));
}

TEST_F(SettingsStoreTest, AValueOfAnUnknownKindMakesTheFileCorrupt)
{
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Valid JSON this time; only the kind "colour" is unknown. The good value "a" is dropped
        // with the rest, as the file is taken whole or not at all.
        file.write(R"({"a": {"string": "x"}, "b": {"colour": "red"}})");
    }
    auto store = open();
    EXPECT_FALSE(store->contains(QStringLiteral("a")));
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings.first().contains(QStringLiteral("\"b\"")));
}

TEST_F(SettingsStoreTest, SecretsNeverReachTheSettingsFile)
{
    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.secret-token");
    {
        auto store = open();
        store->setString(kJwt, token);
        // An ordinary key beside the secret, so that the settings file has something to hold when
        // it is searched for the token.
        store->setString(QStringLiteral("/user/phone"), QStringLiteral("13800000000"));
        EXPECT_EQ(store->string(kJwt), token);
    }
    EXPECT_FALSE(read(settingsPath()).contains("secret-token"));
    EXPECT_TRUE(read(secretsPath()).contains("secret-token"));
    // Any one of these bits would let another account read or change the secrets; the owner must
    // still be able to read them.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(secretsPath()) & others);
    EXPECT_TRUE(QFile::permissions(secretsPath()) & QFileDevice::ReadOwner);

    auto store = open();
    EXPECT_EQ(store->string(kJwt), token);
    store->remove(kJwt);
    EXPECT_FALSE(store->contains(kJwt));
    // A fresh store shows that the removal reached the secrets file, not just the memory of the
    // store that made it.
    EXPECT_FALSE(open()->contains(kJwt));
    EXPECT_FALSE(read(secretsPath()).contains("secret-token"));
}

TEST_F(SettingsStoreTest, ConcurrentWritersLeaveEveryValueAndAReadableFile)
{
    auto store = open();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // The threads share one store by reference, but t is copied, as the loop changes it while
        // they run. Keys such as k2-7 are written by one thread each, so the final value does not
        // depend on their order.
        writers.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i)
                store->setInteger(QStringLiteral("k%1-%2").arg(t).arg(i), i);
        });
    }
    // All writers must finish before the file is reopened, or late values would be missing.
    for (auto& w : writers)
        w.join();
    auto reopened = open();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(reopened->integer(QStringLiteral("k%1-%2").arg(t).arg(i)), i);
    EXPECT_TRUE(m_warnings.isEmpty());
}
