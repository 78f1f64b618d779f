/*
 * Checks how UserManager decides who is signed in, fetches the user record and signs out. The
 * fetch tests hold replies back on a fake server and change the stored token or start a second
 * fetch in the meantime, then compare what each caller received with what the shared manager kept.
 * The sign-in and logout tests use a settings store of their own, whose secret store can refuse a
 * removal and records the settings file when the token goes. UserManager::shared() lives on from
 * test to test, so the fetch tests clear its user first.
 */
#include "services/UserManager.h"
#include "support/ApiTestFixture.h"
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
    // Both pointers refer to members of the fixture. The flag is read at each removal, so a test
    // can start refusing after the store has been built.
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
        // A refusal leaves the value in place and records nothing.
        if (*m_refuseRemoval)
            return false;
        QFile file(m_settingsPath);
        // The file is read from disk, so the copy shows what had really been written when the
        // token was about to go, not what the settings object held in memory.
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

// Fetches of the current user against the fake server, with a client that waits long enough for a
// loaded machine.
class UserFetchTest : public ApiTestFixture {
protected:
    using FetchOutcome = Outcome<std::optional<Result<User>>>;

    void SetUp() override
    {
        ApiTestFixture::SetUp();
        // The user of an earlier test would otherwise look like the result of a fetch.
        UserManager::shared().setUserInfoV2(std::nullopt);
        // Being signed in takes a phone as well as a token. The phone is the same in all fetch
        // tests, and each test sets its own token.
        settings().setString(UserManager::PhoneKey, QStringLiteral("13800138000"));
    }

    // Later requests of the user record get this body, after the delay.
    void answer(const QByteArray& body, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        // The JSON reply is turned into a delayed one even for a delay of 0, so there is one path
        // for both quick and slow answers.
        FakeApiServer::Reply reply = FakeApiServer::json(body);
        reply.fault = FakeApiServer::Fault::Delay;
        reply.delay = delay;
        server().setReply("GET", QStringLiteral("auth/mev2"), reply);
    }
    bool waitForRequests(int count)
    {
        // Counts the requests since the last clearRequests(). Tests wait for this before they
        // change the token or the reply, so that the request already out is the one affected.
        return TestEnvironment::waitUntil([&] { return server().requests(QStringLiteral("auth/mev2")).size() >= count; });
    }
};

// The total serves as a mark that tells which reply a caller received.
QByteArray userReply(quint64 total)
{
    return QStringLiteral(R"({"code":0,"data":{"id":"u1","generate_words_total":%1}})").arg(total).toUtf8();
}

} // namespace

TEST_F(UserFetchTest, OnlyTheLoginTheRequestCarriedGetsItsReply)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::optional<QString> tokenAtReply; // the stored token when the reply comes
        bool sameLogin;
    };
    const Case cases[] = {
        {"the same login", QStringLiteral("tok"), true},
        {"signed out", std::nullopt, false},
        {"signed in as someone else", QStringLiteral("tok-2"), false},
    };
    // A refusal is tested like a record, because a late 401 for an earlier login must not reach a
    // caller as if it concerned the present one.
    for (const bool success : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (success ? ", a record" : ", a refusal"));
            server().clearRequests();
            settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
            UserManager::shared().setUserInfoV2(std::nullopt);
            answer(success ? userReply(12) : QByteArray(R"({"code":401,"msg":"expired"})"), 300ms);
            const qsizetype logStart = log().size();
            FetchOutcome outcome;
            UserManager::shared().fetchUserInfo(outcome.callback());
            EXPECT_EQ(outcome.calls(), 0) << "never inside the call";
            ASSERT_TRUE(waitForRequests(1));
            EXPECT_EQ(server().requests().value(0).header("Authorization"), QByteArray("Bearer tok"));
            // The token changes in the settings only, without a call to UserManager. The manager
            // has to compare the token at the time of the reply with the one it sent. A nullopt
            // removes the entry.
            settings().set(UserManager::TokenKey, c.tokenAtReply ? std::optional<SettingsStore::Value>(*c.tokenAtReply) : std::nullopt);

            const std::optional<Result<User>>& got = outcome.wait();
            EXPECT_TRUE(outcome.ranOnMainThread());
            EXPECT_EQ(outcome.calls(), 1);
            // An empty optional means the reply was dropped because the login changed. A failed
            // fetch of the same login comes as a Result that is not ok.
            ASSERT_EQ(got.has_value(), c.sameLogin);
            if (got) {
                EXPECT_EQ(got->ok(), success);
            }
            // Only a record for the same login is kept. A refusal leaves the user empty.
            EXPECT_EQ(UserManager::shared().userInfoV2().has_value(), c.sameLogin && success);
            EXPECT_EQ(log().mid(logStart).contains(QStringLiteral("[UserManager] 登录已变更，丢弃上一个登录的用户信息")),
                      !c.sameLogin);
        }
    }
}

TEST_F(UserFetchTest, AnOlderRecordNeverReplacesANewerOne)
{
    using namespace std::chrono_literals;
    settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
    answer(userReply(100), 1s); // the older fetch is answered last, unless the machine is very slow
    FetchOutcome older;
    UserManager::shared().fetchUserInfo(older.callback());
    // The older request has to take the slow reply with it before the next answer() replaces that
    // reply.
    ASSERT_TRUE(waitForRequests(1));
    answer(userReply(200));
    FetchOutcome newer;
    UserManager::shared().fetchUserInfo(newer.callback());
    ASSERT_TRUE(newer.wait().has_value());
    const std::optional<Result<User>>& late = older.wait();
    ASSERT_TRUE(late.has_value()) << "the same login";
    // The late caller receives the record its own request brought, 100, but the shared user stays
    // at 200 from the fetch that started later.
    EXPECT_EQ(late->value().generatewords_total, 100u);
    EXPECT_EQ(UserManager::shared().userInfoV2().value().generatewords_total, 200u);
}

TEST_F(UserFetchTest, AJoiningCallerTakesTheReplyOfTheFetchOutForItsLogin)
{
    using namespace std::chrono_literals;
    using Reuse = UserManager::Reuse;
    struct Case {
        const char* what;
        Reuse second;
        std::optional<QString> tokenAtSecond; // the stored token when the second caller asks
        // The number of requests shows whether the second caller joined. One means both share a
        // reply, two means it sent its own.
        int requests;
        bool firstGetsIt;
    };
    const Case cases[] = {
        {"joined, the same login", Reuse::JoinInFlight, QStringLiteral("tok"), 1, true},
        {"a new request asked for", Reuse::SendNew, QStringLiteral("tok"), 2, true},
        {"joined, signed in as someone else", Reuse::JoinInFlight, QStringLiteral("tok-2"), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server().clearRequests();
        settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
        answer(userReply(7), 300ms);
        FetchOutcome first;
        UserManager::shared().fetchUserInfo(first.callback(), Reuse::JoinInFlight);
        // The first fetch must be out before the token changes, since it is the token it carried
        // that decides about joining.
        ASSERT_TRUE(waitForRequests(1));
        settings().setString(UserManager::TokenKey, *c.tokenAtSecond);
        FetchOutcome second;
        UserManager::shared().fetchUserInfo(second.callback(), c.second);
        EXPECT_EQ(second.calls(), 0) << "never inside the call";

        const std::optional<Result<User>>& got = second.wait();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->value().generatewords_total, 7u);
        EXPECT_TRUE(second.ranOnMainThread());
        // The first caller is answered in every row, but with an empty optional where the login
        // changed under it.
        EXPECT_EQ(first.wait().has_value(), c.firstGetsIt);
        EXPECT_EQ(first.calls(), 1);
        EXPECT_EQ(second.calls(), 1);
        EXPECT_EQ(server().requests(QStringLiteral("auth/mev2")).size(), c.requests);
        // In the joined row the last request is also the first one. In the others it is the second
        // caller's, sent with the token stored at that moment.
        EXPECT_EQ(server().requests(QStringLiteral("auth/mev2")).last().header("Authorization"),
                  "Bearer " + c.tokenAtSecond->toUtf8());
    }
}

TEST_F(UserFetchTest, AFetchAskedForInsideACompletionIsSentNotJoinedToTheAnsweredOne)
{
    using Reuse = UserManager::Reuse;
    settings().setString(UserManager::TokenKey, QStringLiteral("tok"));
    answer(userReply(7));
    FetchOutcome inner;
    FetchOutcome outer;
    UserManager::shared().fetchUserInfo(
        [&, done = outer.callback()](const std::optional<Result<User>>& outcome) {
            // At this point the outer fetch has its reply. It must no longer count as in flight,
            // or the inner caller would join a fetch that is already being answered. The two
            // requests counted below show that it sent its own.
            UserManager::shared().fetchUserInfo(inner.callback(), Reuse::JoinInFlight);
            // The outer outcome is completed after the inner fetch was asked for, so once outer
            // has its answer, inner is under way.
            done(outcome);
        },
        Reuse::JoinInFlight);
    ASSERT_TRUE(outer.wait().has_value());
    EXPECT_TRUE(inner.wait().has_value());
    EXPECT_EQ(server().requests(QStringLiteral("auth/mev2")).size(), 2);
}

TEST_F(UserManagerTest, SignedInMeansATextTokenAndATextPhone)
{
    using Value = std::optional<SettingsStore::Value>;
    struct Case {
        Value token;
        Value phone;
        bool signedIn;
    };
    // What counts is the type of the entries, not their content. An empty string is enough for
    // either, while a missing entry, a bool token or a number as phone is not.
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
    // token() reads the token on its own and returns it without a phone, although isLoggedIn()
    // would be false.
    EXPECT_EQ(UserManager::shared().token(), QStringLiteral("only-token"));
}

TEST_F(UserManagerTest, LogoutDropsTheUserAndRemovesTheTokenLast)
{
    for (const QString& key : {UserManager::PhoneKey, UserManager::NameKey, UserManager::IdKey, UserManager::TokenKey})
        store().setString(key, QStringLiteral("v"));
    // The record held in memory is set as well, because logout has to drop it along with the
    // stored entries.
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
    // The snapshot was taken while the token was being removed. A key containing "/user/" in it
    // would mean that the token went before the other entries had been written out of the file.
    EXPECT_FALSE(m_fileAtTokenRemoval.contains("/user/"));

    // With nothing left to remove, logout still reports success.
    EXPECT_TRUE(UserManager::shared().logout()); // harmless when signed out
    EXPECT_FALSE(UserManager::isLoggedIn());
}

TEST_F(UserManagerTest, ATokenTheSecretStoreKeepsIsReported)
{
    store().setString(UserManager::TokenKey, QStringLiteral("t"));
    store().setString(UserManager::PhoneKey, QStringLiteral("138"));
    // Set after the token was stored, so only its removal fails.
    m_refuseRemoval = true;
    LogCapture log;
    // The false result reports that the secret store still holds the token. The user is signed out
    // all the same: isLoggedIn() is false and token() gives nothing.
    EXPECT_FALSE(UserManager::shared().logout());
    EXPECT_FALSE(UserManager::isLoggedIn());
    EXPECT_FALSE(UserManager::shared().token());
    EXPECT_TRUE(log.text().contains(QStringLiteral("[ERROR]")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[UserManager] 无法从密钥存储中删除登录令牌")));
}
