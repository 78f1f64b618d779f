/*
 * Exercises SettingsStore through its JSON file and the secret store behind it, mostly by writing
 * with one store and opening another on the same temporary folder. The fixture opens stores over a
 * FileSecretStore, or over a ScriptedSecrets whose script the test keeps, so that stored secrets
 * and planned failures outlast each store. The cases cover conversions between kinds, damaged
 * files, secrets kept out of the settings file, use from several threads, and removals retried in
 * the background.
 */
#include "platform/store/FileSecretStore.h"
#include "platform/store/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The one key that both open and openWith declare secret, so its value goes to the secret store
// and not to settings.json.
const QString kJwt = QStringLiteral("/user/jwt");

// A secret store that a test scripts: reads and removals fail as often as it says, and reads may
// wait at a gate until the test opens it.
class ScriptedSecrets : public SecretStore {
public:
    // Shared between the test and the secret store, so the test can steer and inspect it after the
    // settings store has taken the secret store over. Passing the same script to a second settings
    // store acts out a restart: the values are still there, the first store's memory is not.
    struct Script {
        QMutex mutex; // guards the fields below but the semaphores
        QHash<QString, QString> values;
        int readFailures = 0;
        int removalFailures = 0; // -1: every removal fails
        int reads = 0;
        // The thread of the latest read; comparing it with the test's own shows whether a load ran
        // in the background.
        std::thread::id readThread;
        bool gated = false;
        QSemaphore entered; // released when a gated read has begun
        QSemaphore gate;    // a gated read waits for it

        bool holds(const QString& key)
        {
            QMutexLocker lock(&mutex);
            return values.contains(key);
        }
    };

    explicit ScriptedSecrets(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    // Counts the read and notes its thread before any waiting, then answers from the values as
    // they stand once the gate has opened. A planned failure is looked at before the values, so a
    // key that is held still gives failed, and each such read uses up one of readFailures.
    Lookup read(const QString& key) override
    {
        bool gated;
        {
            QMutexLocker lock(&m_script->mutex);
            ++m_script->reads;
            m_script->readThread = std::this_thread::get_id();
            gated = m_script->gated;
        }
        // The mutex is free again by now. Were it held during the wait, holds, write and remove
        // would all block until the gate opened. Releasing entered first tells the test that the
        // read is under way.
        if (gated) {
            m_script->entered.release();
            m_script->gate.acquire();
        }
        QMutexLocker lock(&m_script->mutex);
        if (m_script->readFailures > 0) {
            --m_script->readFailures;
            return Lookup::failed();
        }
        return m_script->values.contains(key) ? Lookup::found(m_script->values.value(key)) : Lookup::absent();
    }
    bool write(const QString& key, const QString& value) override
    {
        QMutexLocker lock(&m_script->mutex);
        m_script->values.insert(key, value);
        return true;
    }
    // A planned failure leaves the value in place. With removalFailures at 2, two calls return
    // false and the third removes; -1 is not counted down, so calls fail until the test changes
    // it. Removing a key that is not held succeeds.
    bool remove(const QString& key) override
    {
        QMutexLocker lock(&m_script->mutex);
        if (m_script->removalFailures != 0) {
            if (m_script->removalFailures > 0)
                --m_script->removalFailures;
            return false;
        }
        m_script->values.remove(key);
        return true;
    }
    QString backendName() const override { return QStringLiteral("scripted"); }

private:
    std::shared_ptr<Script> m_script;
};

// Each test gets a fresh fixture and so a folder of its own. The warning callbacks capture the
// fixture, so a store must not outlive it; the tests keep their stores in local variables, which
// are gone before the fixture is destroyed.
class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/settings-XXXXXX")};
    QStringList m_warnings;

    QString settingsPath() const { return m_folder.filePath(QStringLiteral("settings.json")); }
    QString secretsPath() const { return m_folder.filePath(QStringLiteral("secrets.json")); }

    // Each call builds a new store over the same two files, so a second call sees what an earlier
    // store has saved.
    std::unique_ptr<SettingsStore> open()
    {
        return std::make_unique<SettingsStore>(SettingsStore::Options{
            .filePath = settingsPath(),
            .secrets = std::make_unique<FileSecretStore>(secretsPath()),
            .secretKeys = {kJwt},
            .warning = [this](const QString& message) { m_warnings << message; },
        });
    }

    // Wraps the script in a new secret store. Failed removals are tried again after 20 ms unless
    // the test asks otherwise, short enough to wait for; a long delay keeps retries out of the
    // test's way.
    std::unique_ptr<SettingsStore> openWith(std::shared_ptr<ScriptedSecrets::Script> script,
                                            std::chrono::milliseconds retryDelay = 20ms)
    {
        return std::make_unique<SettingsStore>(SettingsStore::Options{
            .filePath = settingsPath(),
            .secrets = std::make_unique<ScriptedSecrets>(std::move(script)),
            .secretKeys = {kJwt},
            .warning = [this](const QString& message) {
                QMutexLocker lock(&m_warningsMutex);
                m_warnings << message;
            },
            .secretRetryDelay = retryDelay,
        });
    }

    // Gives back a copy made under the lock, so the caller can search it while the store goes on
    // warning.
    QStringList warnings()
    {
        QMutexLocker lock(&m_warningsMutex);
        return m_warnings;
    }

    // Looks for the store's note of a secret still to be removed. It is a plain text search, so no
    // key or value in these tests may contain that word.
    bool fileRemembersARemoval() const { return read(settingsPath()).contains("pendingRemoval"); }

    QMutex m_warningsMutex; // the retries warn from a thread of the store's own

    // A file that cannot be opened gives the same empty bytes as an empty file.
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
    store->setString(QStringLiteral("text.12abc"), QStringLiteral(" 12abc"));
    // A null QString is stored as an empty string that is present, so string answers with an empty
    // text and not with nullopt.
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
    // Text is true as a boolean when it says so, as YES does, or starts with a number other than
    // zero, as " 12abc" does. As a number only its leading digits count, so " 12abc" gives 12 and
    // "true" gives 0. The string getter answers for stored strings alone: 3 comes back as nullopt,
    // not as "3". Reading 2.7 as an integer drops the fraction and gives 2.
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
    // There is no conversion to a date or to data: a value of another kind gives nothing.
    EXPECT_FALSE(store->date(QStringLiteral("text.true")));
    EXPECT_FALSE(store->data(QStringLiteral("text.true")));
}

TEST_F(SettingsStoreTest, EveryKindSurvivesAReopenAndRemovalIsPersisted)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1741000000123, Qt::UTC);
    // The length has to be given because the first byte is zero, where a plain C string would end.
    // The 8 counts the seven bytes written here and the literal's closing zero.
    const QByteArray bytes("\x00\x01json\xff", 8);
    {
        auto store = open();
        store->setString(QStringLiteral("s"), QStringLiteral("中文 text"));
        store->setBool(QStringLiteral("b"), false);
        // This is 2^53 + 1, the first positive whole number a double cannot hold; on a way through
        // a double it would become 9007199254740992.
        store->setInteger(QStringLiteral("i"), Q_INT64_C(9007199254740993));
        store->setDouble(QStringLiteral("d"), 0.1);
        store->setDate(QStringLiteral("t"), when);
        store->setData(QStringLiteral("x"), bytes);
        store->setString(QStringLiteral("gone"), QStringLiteral("soon"));
        // Setting an empty optional removes the key.
        store->set(QStringLiteral("gone"), std::optional<SettingsStore::Value>());
    }
    // The first store is gone by now, so all that follows comes from the file.
    auto store = open();
    EXPECT_EQ(store->string(QStringLiteral("s")), QStringLiteral("中文 text"));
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
        // Entry a is complete and only b is cut off: a document that does not parse is given up as
        // a whole, with nothing salvaged from it.
        file.write("{\"a\": {\"string\": \"x\"}, \"b\": ");
    }
    auto store = open();
    EXPECT_FALSE(store->contains(QStringLiteral("a")));
    ASSERT_EQ(m_warnings.size(), 1);
    const QStringList aside = QDir(m_folder.path()).entryList({QStringLiteral("settings.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(m_warnings.first().contains(aside.first()));
    EXPECT_EQ(read(m_folder.filePath(aside.first())), QByteArray("{\"a\": {\"string\": \"x\"}, \"b\": "));

    store->setString(QStringLiteral("a"), QStringLiteral("fresh"));
    // The first store is still open here, so the value must be in the file by the time setString
    // returns.
    EXPECT_EQ(open()->string(QStringLiteral("a")), QStringLiteral("fresh"));
}

TEST_F(SettingsStoreTest, AForeignEntryIsSkippedAndEveryOtherValueKept)
{
    // Four entries are to be skipped: b has an unknown kind, c an int that is not whole, d two
    // kinds at once, and /user/jwt is a secret, which has no place in this file. /user/phone and e
    // are well formed and stay.
    const QByteArray original = R"({"/user/phone": {"string": "13800000000"}, "b": {"colour": "red"},
                                    "c": {"int": 1.5}, "d": {"bool": true, "string": "x"}, "e": {"int": 3},
                                    "/user/jwt": {"string": "a token in the clear"}})";
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    auto store = open();
    EXPECT_EQ(store->string(QStringLiteral("/user/phone")), QStringLiteral("13800000000"));
    EXPECT_EQ(store->integer(QStringLiteral("e")), 3);
    for (const char* key : {"b", "c", "d", "/user/jwt"})
        EXPECT_FALSE(store->contains(QLatin1String(key))) << key;
    // The original is copied aside once, however many entries are skipped, and each of the four
    // warnings names its own key together with that one copy.
    const QStringList copies = QDir(m_folder.path()).entryList({QStringLiteral("settings.json.corrupt-*")});
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(m_warnings.size(), 4) << m_warnings.join('\n').toStdString();
    for (const char* key : {"\"b\"", "\"c\"", "\"d\"", "\"/user/jwt\""}) {
        EXPECT_EQ(m_warnings.filter(QLatin1String(key)).size(), 1) << key;
        EXPECT_EQ(m_warnings.filter(QLatin1String(key)).value(0).contains(copies.first()), true) << key;
    }

    // The next save writes only what was understood, so the skipped entries leave settings.json
    // here and live on in the copy, which must match the original byte for byte.
    store->setString(QStringLiteral("f"), QStringLiteral("new"));
    EXPECT_FALSE(read(settingsPath()).contains("colour"));
    EXPECT_FALSE(read(settingsPath()).contains("in the clear"));
    EXPECT_EQ(read(m_folder.filePath(copies.first())), original);
    m_warnings.clear();
    auto reopened = open();
    EXPECT_EQ(reopened->string(QStringLiteral("/user/phone")), QStringLiteral("13800000000"));
    EXPECT_TRUE(m_warnings.isEmpty());
}

TEST_F(SettingsStoreTest, IntegersAreReadExactlyAndDoublesBeyondTheRangeGiveItsEnds)
{
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The largest qint64 is 9223372036854775807, so "over", one above it, is dropped and not
        // clamped. "exact" is taken because its fraction is zero, and must keep the last digit
        // that a double would lose.
        file.write(R"({"max": {"int": 9223372036854775807}, "exact": {"int": 9007199254740993.0},
                       "over": {"int": 9223372036854775808}})");
    }
    auto store = open();
    EXPECT_EQ(store->integer(QStringLiteral("max")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(store->integer(QStringLiteral("exact")), Q_INT64_C(9007199254740993));
    EXPECT_FALSE(store->contains(QStringLiteral("over")));

    // A stored double is clamped when read as an integer: 9.3e18 lies just above the maximum of
    // about 9.22e18 and gives that maximum. NaN gives 0, and fractions are cut towards zero, so
    // -2.9 becomes -2 and not -3.
    const std::pair<double, qint64> doubles[] = {
        {1e30, std::numeric_limits<qint64>::max()},   {9.3e18, std::numeric_limits<qint64>::max()},
        {INFINITY, std::numeric_limits<qint64>::max()}, {-1e30, std::numeric_limits<qint64>::min()},
        {-INFINITY, std::numeric_limits<qint64>::min()}, {std::nan(""), 0},
        {-2.9, -2},
    };
    for (const auto& [value, expected] : doubles) {
        store->setDouble(QStringLiteral("d"), value);
        EXPECT_EQ(store->integer(QStringLiteral("d")), expected) << value;
    }
}

TEST_F(SettingsStoreTest, SecretsNeverReachTheSettingsFile)
{
    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.secret-token");
    {
        auto store = open();
        store->setString(kJwt, token);
        // An ordinary setting beside the token gives settings.json something to hold; without it,
        // finding no token there could just mean that nothing had been written.
        store->setString(QStringLiteral("/user/phone"), QStringLiteral("13800000000"));
        EXPECT_EQ(store->string(kJwt), token);
    }
    EXPECT_FALSE(read(settingsPath()).contains("secret-token"));
    EXPECT_TRUE(read(secretsPath()).contains("secret-token"));
    // The read and write bits of group and others; a single one of them set would make the masked
    // result non-zero.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(secretsPath()) & others);
    EXPECT_TRUE(QFile::permissions(secretsPath()) & QFileDevice::ReadOwner);

    auto store = open();
    EXPECT_EQ(store->string(kJwt), token);
    store->remove(kJwt);
    EXPECT_FALSE(store->contains(kJwt));
    // The store that removed the token is still open, so the removal must already have reached the
    // secret store and not only that store's memory.
    EXPECT_FALSE(open()->contains(kJwt));
    EXPECT_FALSE(read(secretsPath()).contains("secret-token"));
}

TEST_F(SettingsStoreTest, ConcurrentWritersLeaveEveryValueAndAReadableFile)
{
    auto store = open();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // Each thread has keys of its own, k0-0 to k3-24 over all four, so no write replaces
        // another and all 100 values are expected. What the threads compete for is the store and
        // the file it saves.
        writers.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i)
                store->setInteger(QStringLiteral("k%1-%2").arg(t).arg(i), i);
        });
    }
    // The threads hold the store by reference, so they must end before it does. After the joins
    // every set has returned, and the file can be read again.
    for (auto& w : writers)
        w.join();
    auto reopened = open();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(reopened->integer(QStringLiteral("k%1-%2").arg(t).arg(i)), i);
    EXPECT_TRUE(m_warnings.isEmpty());
}

TEST_F(SettingsStoreTest, ASlowSecretStoreHoldsUpNoOtherKey)
{
    auto script = std::make_shared<ScriptedSecrets::Script>();
    {
        auto store = openWith(script);
        store->setString(kJwt, QStringLiteral("tok"));
        store->setString(QStringLiteral("other"), QStringLiteral("v"));
    }
    // The gate is set between the two stores: the first has already written the token, and the
    // second has not read it yet, so its first read must go to the secret store and wait there.
    script->gated = true;
    auto store = openWith(script);
    std::thread reader([&] { EXPECT_EQ(store->string(kJwt), QStringLiteral("tok")); });
    script->entered.acquire(); // the token's read now waits in the secret store
    // Runs on a thread of its own, so that a store that did block would be seen as a timeout while
    // the test can still open the gate.
    auto other = std::async(std::launch::async, [&] { return store->string(QStringLiteral("other")); });
    const bool answered = other.wait_for(TestEnvironment::Patience) == std::future_status::ready;
    // The gate opens before anything is asserted, since the reader could not be joined while it
    // waits. The outcome is kept in answered until then.
    script->gate.release();
    reader.join();
    EXPECT_TRUE(answered) << "a read of another key waited for the secret store";
    EXPECT_EQ(other.get(), QStringLiteral("v"));
}

TEST_F(SettingsStoreTest, SecretsLoadInTheBackgroundOnce)
{
    auto script = std::make_shared<ScriptedSecrets::Script>();
    openWith(script)->setString(kJwt, QStringLiteral("tok"));
    script->gated = true;
    auto store = openWith(script);
    store->loadSecretsInBackground(); // returns while the secret store still waits
    script->entered.acquire();
    // The read noted its thread before it released entered and now waits at the gate, so
    // readThread is settled when it is compared here.
    EXPECT_NE(script->readThread, std::this_thread::get_id());
    script->gate.release();
    // The background load may still be finishing here. One read in all shows that this call used
    // its result instead of asking again, and that the first store wrote the token without reading
    // it.
    EXPECT_EQ(store->string(kJwt), QStringLiteral("tok"));
    EXPECT_EQ(script->reads, 1);
}

TEST_F(SettingsStoreTest, AFailedSecretReadIsNotAnAbsentSecret)
{
    auto script = std::make_shared<ScriptedSecrets::Script>();
    openWith(script)->setString(kJwt, QStringLiteral("tok"));
    script->readFailures = 1;
    auto store = openWith(script);
    // This uses up the one planned failure. The getter can only answer with nothing, so the
    // warning is what tells a failed read from an absent secret.
    EXPECT_FALSE(store->string(kJwt));
    EXPECT_EQ(warnings().filter(QStringLiteral("could not read the secret \"/user/jwt\"")).size(), 1);
    EXPECT_EQ(store->string(kJwt), QStringLiteral("tok")); // asked again, not remembered as absent
}

TEST_F(SettingsStoreTest, AFailedSecretRemovalIsReportedAndRetriedUntilItSucceeds)
{
    auto script = std::make_shared<ScriptedSecrets::Script>();
    script->removalFailures = 2;
    auto store = openWith(script);
    store->setString(kJwt, QStringLiteral("tok"));
    EXPECT_FALSE(store->remove(kJwt));
    // The key counts as gone from the moment remove is called, even while the secret store may
    // still hold the value. The false above says only that the secret store has not let go of it
    // yet.
    EXPECT_FALSE(store->contains(kJwt));
    EXPECT_TRUE(fileRemembersARemoval());
    EXPECT_FALSE(warnings().filter(QStringLiteral("could not remove the secret \"/user/jwt\"")).isEmpty());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !script->holds(kJwt); }));
    // Waited for separately, because the note in the file is cleared by the store's own thread and
    // may go a little later than the secret itself.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !fileRemembersARemoval(); }));
    EXPECT_FALSE(store->contains(kJwt));
}

TEST_F(SettingsStoreTest, ARemovalThatNeverWorkedKeepsTheTokenOutAfterARestart)
{
    auto script = std::make_shared<ScriptedSecrets::Script>();
    script->removalFailures = -1;
    {
        // A delay of an hour keeps the retry from running within this block, so the store closes
        // with the removal still owed.
        auto store = openWith(script, 1h);
        store->setString(kJwt, QStringLiteral("tok"));
        EXPECT_FALSE(store->remove(kJwt));
    }
    ASSERT_TRUE(script->holds(kJwt)); // the secret store still has it
    script->removalFailures = 0;
    auto reopened = openWith(script);
    // Must hold whether or not the new store has retried yet: the note in settings.json alone
    // keeps the token out.
    EXPECT_FALSE(reopened->contains(kJwt));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !script->holds(kJwt); }));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !fileRemembersARemoval(); }));

    // A new sign-in stores its token, and no old removal takes it away.
    reopened->setString(kJwt, QStringLiteral("new"));
    // Asks a further store over the same script, so the new token must be in the secret store and
    // not only in the memory of reopened.
    EXPECT_EQ(openWith(script)->string(kJwt), QStringLiteral("new"));
}
