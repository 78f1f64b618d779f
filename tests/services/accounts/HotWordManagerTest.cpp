/*
 * Checks the hot word list that HotWordManager keeps from a server, and the text that
 * realtimeHotwordList() builds from it for dictation. A test gives the fake server a reply, runs
 * an operation through a helper that waits for its outcome, and then compares the returned list,
 * the kept list and the requests sent. The list belongs to the stored login, so many tests change
 * the login while a reply is held back. Where replies overlap, a test first waits until the server
 * has seen a request, because only then is the order of events certain.
 */
#include "services/HotWordManager.h"
#include "services/UserManager.h"
#include "support/ApiTestFixture.h"
#include "support/LoginSteps.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// Every word gets a new id. The tests built on this helper compare only the text and weight that
// end up in the parameter.
HotWord word(const QString& text, double weight)
{
    return HotWord{.id = QUuid::createUuid(), .text = text, .weight = weight};
}

// Builds a successful list reply in which all words share one weight. The weight is a whole number
// because a list with a fractional one is rejected as undecodable.
QByteArray listReply(const QStringList& texts, qint64 weight = 5)
{
    QJsonArray words;
    for (const QString& text : texts)
        words.append(QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("weight"), weight}});
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("data"), words}}).toJson(QJsonDocument::Compact);
}

QStringList texts(const QList<HotWord>& words)
{
    QStringList result;
    for (const HotWord& w : words)
        result.append(w.text);
    return result;
}

class HotWordManagerTest : public ApiTestFixture {
protected:
    void serve(const QStringList& words) { server().setReply("GET", kList, FakeApiServer::json(listReply(words))); }

    // The callback delivers a list even when the fetch fails. It is then the list kept from
    // before, so a caller cannot tell failure from the result alone.
    QList<HotWord> refresh()
    {
        Outcome<QList<HotWord>> outcome;
        m_manager.refreshHotWordsFromServer(outcome.callback());
        return outcome.wait();
    }

    // A successful add yields the whole list as it stands after the fetch that follows the add,
    // not just the new word.
    Result<QList<HotWord>> add(const QString& text, double weight)
    {
        Outcome<Result<QList<HotWord>>> outcome;
        m_manager.addHotWord(text, weight, outcome.callback());
        return outcome.wait();
    }

    Result<QList<HotWord>> remove(const QUuid& id)
    {
        Outcome<Result<QList<HotWord>>> outcome;
        m_manager.deleteHotWord(id, outcome.callback());
        return outcome.wait();
    }

    static QStringList numbered(int count)
    {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words.append(QStringLiteral("w%1").arg(i));
        return words;
    }

    void signIn() { LoginSteps::signIn(QStringLiteral("token"), false); }

    // The "hotword_list" of a real-time dictation starting now, as its environment builds it.
    std::optional<QString> dictationHotwords()
    {
        // The first load is waited for before the list is read, otherwise a dictation right after
        // sign-in could see an empty list. The result is nullopt when no word can be used.
        waitForFirstLoad(m_manager);
        return HotWordManager::realtimeHotwordList(m_manager.cachedHotWords());
    }

    // How many list requests carried the token.
    int listRequestsWith(const QByteArray& token)
    {
        int count = 0;
        // The comparison adds 1 for a request with exactly this bearer token and 0 for others.
        for (const FakeApiServer::Request& request : server().requests(kList))
            count += request.header("Authorization") == "Bearer " + token;
        return count;
    }

    // What a caller of whenFirstLoadEnds() saw at the moment it was answered. A waited of -1 ms is
    // left only when no answer came before the helper gave up.
    struct LoadWaitSeen {
        std::chrono::milliseconds waited{-1}; // from the call to the answer
        QStringList words;                    // the list when the answer came
        bool atOnce = false;       // answered before work queued on the main thread right after the call
        bool whileLoading = false; // answered while the load still ran
    };

    // Order, not the clock, tells whether whenFirstLoadEnds() waited: a loaded machine may make
    // any wait long.
    LoadWaitSeen waitForFirstLoad(HotWordManager& manager)
    {
        QElapsedTimer timer;
        timer.start();
        std::optional<LoadWaitSeen> seen;
        // Becomes true in a block queued right after the call. If the answer finds it still false,
        // the answer was queued ahead of that block and nothing was waited for.
        bool queuedAfterRan = false;
        manager.whenFirstLoadEnds(HotWordManager::FirstLoadWait, [&] {
            EXPECT_TRUE(Dispatch::isMainThread());
            seen = LoadWaitSeen{.waited = std::chrono::milliseconds(timer.elapsed()),
                                 .words = texts(manager.cachedHotWords()),
                                 .atOnce = !queuedAfterRan,
                                 .whileLoading = manager.isLoading()};
        });
        // The answer must not come inside the call, even when there is nothing to load. Callers
        // can rely on the call returning first.
        EXPECT_FALSE(seen) << "called inside whenFirstLoadEnds()";
        Dispatch::mainAsync([&] { queuedAfterRan = true; });
        // Both blocks refer to locals of this function, so it waits for the queued block as well
        // as for the answer.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return seen.has_value() && queuedAfterRan; }));
        return seen.value_or(LoadWaitSeen{});
    }

    const QString kList = QStringLiteral("qasr/hotwordlist");
    const QString kWord = QStringLiteral("qasr/hotword");
    HotWordManager m_manager;
};

} // namespace

// The parameter is a comma-separated list of "text|weight" entries. An empty word list gives
// nullopt.
TEST(RealtimeHotwordList, BuildsTheEngineParameter)
{
    EXPECT_FALSE(HotWordManager::realtimeHotwordList({}));
    const QString letters31(31, QLatin1Char('x'));
    // "c d" loses its blank and its 10.5 rounds to 11, giving "cd|11". The word of one blank is
    // empty after that and drops out, the 31 letters exceed the limit of 30, and the weight 0 is
    // out of range and becomes 10.
    EXPECT_EQ(HotWordManager::realtimeHotwordList({word(QStringLiteral("ab"), 9), word(QStringLiteral("c d"), 10.5),
                                                   word(QStringLiteral(" "), 5), word(letters31, 5),
                                                   word(QStringLiteral("e"), 0)}),
              QStringLiteral("ab|9,cd|11,e|10"));
    // Blanks of every kind go; graphemes are counted, not code units; separators are refused.
    const QString decomposed30 = QString(QStringLiteral("e\u0301")).repeated(30);
    // decomposed30 has 60 code units but 30 graphemes, so it is kept, and one more "e" makes 31
    // and drops it. Words with "|" or "," are left out whole, because these characters separate
    // the parts of the parameter.
    EXPECT_EQ(HotWordManager::realtimeHotwordList({word(QStringLiteral("\t语\u3000音\n\u0085识别\u2028"), 3),
                                                   word(decomposed30, 2), word(decomposed30 + QStringLiteral("e"), 2),
                                                   word(QStringLiteral("a|9"), 1), word(QStringLiteral("b,c"), 1)}),
              QStringLiteral("语音识别|3,") + decomposed30 + QStringLiteral("|2"));
    // When every word is refused the result is nullopt, not an empty string.
    EXPECT_FALSE(HotWordManager::realtimeHotwordList({word(QStringLiteral("a|b"), 1)}));
}

TEST(RealtimeHotwordList, RoundsAndBoundsWeights)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Weights are rounded first and checked afterwards: 0.5 becomes 1 and passes, 11.5 becomes 12
    // and falls back to 10, and 99.5 becomes 100, which is allowed although 12 is not. NaN, the
    // infinities and 1e300 also fall back to 10. They have no int value, so the range has to be
    // checked before any conversion.
    const std::pair<double, int> cases[] = {
        {0.5, 1}, {1, 1}, {11, 11}, {11.5, 10}, {12, 10}, {99.5, 100}, {100, 100}, {-1, 10}, {10.7, 11},
        {std::nan(""), 10}, {inf, 10}, {-inf, 10}, {1e300, 10},
    };
    for (const auto& [weight, expected] : cases) {
        EXPECT_EQ(HotWordManager::realtimeHotwordList({word(QStringLiteral("w"), weight)}),
                  QStringLiteral("w|%1").arg(expected))
            << weight;
    }
}

TEST(RealtimeHotwordList, LooksAtTheFirst128WordsOnly)
{
    QList<HotWord> words;
    // The blank word takes the first of the 128 places and w1 to w127 take the rest, which leaves
    // 127 entries. The words w128 and w129 are never looked at.
    words.append(word(QStringLiteral(" "), 1)); // skipped, and makes no room
    for (int i = 1; i < 130; ++i)
        words.append(word(QStringLiteral("w%1").arg(i), 1));
    const QStringList entries = HotWordManager::realtimeHotwordList(words)->split(QLatin1Char(','));
    EXPECT_EQ(entries.size(), 127);
    EXPECT_EQ(entries.last(), QStringLiteral("w127|1"));
}

TEST_F(HotWordManagerTest, TheSharedManagerAsksNothingWithoutALogin)
{
    serve({QStringLiteral("a")});
    HotWordManager::shared();
    // A fetch would be sent from the event loop, so it gets 100 ms to show up before the request
    // list is checked.
    TestEnvironment::spin(100ms);
    EXPECT_TRUE(server().requests().isEmpty());
}

// The steps build on each other. The same manager is first signed out, then loading, then loaded,
// and the request counts run on through all of them.
TEST_F(HotWordManagerTest, ASessionWaitsForTheFirstLoadAtMostASecond)
{
    // Nobody signed in: nothing is fetched, nothing is waited for.
    serve({QStringLiteral("a")});
    // Without a login no load starts, so the wait below has nothing to wait for and is answered at
    // once.
    m_manager.loadIfSignedIn();
    const LoadWaitSeen signedOut = waitForFirstLoad(m_manager);
    EXPECT_TRUE(signedOut.atOnce);
    EXPECT_TRUE(signedOut.words.isEmpty());
    EXPECT_TRUE(server().requests().isEmpty());

    // Signed in, a slow server: the session gets the words once they are there.
    signIn();
    // The delay of 300 ms lies well below the bound of one second, so the wait should end with the
    // reply and not with the bound.
    server().setReply("GET", kList, FakeApiServer::Reply{.body = listReply({QStringLiteral("慢")}),
                                                         .fault = FakeApiServer::Fault::Delay, .delay = 300ms});
    const LoadWaitSeen slow = waitForFirstLoad(m_manager);
    EXPECT_FALSE(slow.atOnce);
    EXPECT_GE(slow.waited, 300ms);
    EXPECT_EQ(slow.words, QStringList{QStringLiteral("慢")});
    // Exactly one fetch was made, though the test did not call loadIfSignedIn() again after
    // signing in.
    EXPECT_EQ(server().requests(kList).size(), 1);

    // Loaded once: later sessions neither wait nor fetch again.
    const LoadWaitSeen loaded = waitForFirstLoad(m_manager);
    EXPECT_TRUE(loaded.atOnce);
    EXPECT_EQ(loaded.words, QStringList{QStringLiteral("慢")});
    EXPECT_EQ(server().requests(kList).size(), 1);

    // A server far slower than the bound: the session goes on without the words after a
    // second, while the load still runs.
    HotWordManager fresh;
    // A new manager is needed because m_manager has already had its first load. The delay of 3000
    // ms is far beyond the bound.
    server().setReply("GET", kList, FakeApiServer::Reply{.body = listReply({QStringLiteral("迟")}),
                                                         .fault = FakeApiServer::Fault::Delay, .delay = 3000ms});
    fresh.loadIfSignedIn();
    const LoadWaitSeen bounded = waitForFirstLoad(fresh);
    EXPECT_FALSE(bounded.atOnce);
    // This shows that the bound ended the wait. The reply would have ended the load too, and on a
    // slow machine the elapsed time could not tell the two apart.
    EXPECT_TRUE(bounded.whileLoading);
    EXPECT_GE(bounded.waited, HotWordManager::FirstLoadWait);
    EXPECT_TRUE(bounded.words.isEmpty());
    // One request belongs to m_manager and one to fresh. Waiting during a running load joins it.
    EXPECT_EQ(server().requests(kList).size(), 2); // the running load was not started twice
    // The load runs to its end before fresh goes out of scope.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !fresh.isLoading(); }));
}

// Every failure prints one line to standard output, never to the log.
TEST_F(HotWordManagerTest, FailuresPrintTheirLines)
{
    // The list starts with "a", and each failure below has to leave it there, since the delete
    // rows take their id from the first word.
    serve({QStringLiteral("a")});
    refresh();
    struct Case {
        const char* name;
        std::function<void()> act;
        QString printed;
    };
    const QList<Case> cases{
        {"refresh fails",
         [this] {
             server().setReply("GET", kList, FakeApiServer::json(R"({"code":7,"msg":"维护中"})"));
             refresh();
         },
         "获取热词列表失败: API错误: 维护中\n"},
        {"add refused",
         [this] {
             server().setReply("POST", kWord, FakeApiServer::json(R"({"code":0,"data":false})"));
             add(QStringLiteral("b"), 1);
         },
         "调用API添加热词失败: 添加热词API调用返回失败\n"},
        {"add fails",
         [this] {
             server().setReply("POST", kWord, FakeApiServer::json(R"({"code":42,"msg":"满了"})"));
             add(QStringLiteral("b"), 1);
         },
         "调用API添加热词失败: API错误: 满了\n"},
        {"delete refused",
         [this] {
             server().setReply("DELETE", kWord, FakeApiServer::json(R"({"code":0,"data":false})"));
             remove(m_manager.cachedHotWords().value(0).id); // "a"
         },
         "调用API删除热词失败: 删除热词API调用返回失败\n"},
        {"delete fails",
         [this] {
             server().setReply("DELETE", kWord, FakeApiServer::json(R"({"code":3,"msg":"不存在"})"));
             remove(m_manager.cachedHotWords().value(0).id); // "a"
         },
         "调用API删除热词失败: API错误: 不存在\n"},
        {"not listed", [this] { remove(QUuid::createUuid()); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only what this row adds to the log is searched, so output from earlier rows cannot count
        // against it.
        const qsizetype logged = log().size();
        ::testing::internal::CaptureStdout();
        c.act();
        QString printed; // the manager's lines, not the API client's traces
        for (const QString& line : QString::fromStdString(::testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'))) {
            // Keeps the lines that name hot words. The newline lost in split() is added back, so a
            // silent row gives an empty string.
            if (line.contains(QStringLiteral("热词")))
                printed += line + QLatin1Char('\n');
        }
        EXPECT_EQ(printed, c.printed);
        EXPECT_FALSE(log().mid(logged).contains(QStringLiteral("热词")));
    }
}

TEST_F(HotWordManagerTest, ARefreshTakesTheServerListAndKeepsIdsOfKnownTexts)
{
    serve({QStringLiteral("a"), QStringLiteral("b")});
    const QList<HotWord> first = refresh();
    ASSERT_EQ(texts(first), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(first[0].weight, 5.0);

    // "é" precomposed on the server matches the decomposed text listed before.
    serve({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("b")});
    const QList<HotWord> second = refresh();
    ASSERT_EQ(texts(second), QStringList({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("b")}));
    // An id is carried over by text, so "b" keeps its id although its position and neighbours
    // changed.
    EXPECT_EQ(second[1].id, first[1].id);
    EXPECT_NE(second[0].id, first[0].id);
    // The known id is used up by the first "b", and the second one gets a new id. Otherwise a
    // delete by id could not tell the two apart.
    EXPECT_NE(second[2].id, second[1].id); // a text listed twice still gets two ids
    EXPECT_EQ(m_manager.cachedHotWords(), second);
    EXPECT_FALSE(m_manager.isLoading());

    serve({QStringLiteral("e\u0301")});
    const QUuid id = refresh()[0].id;
    serve({QStringLiteral("\u00e9")});
    // The two spellings of é are different strings to QString's ==, so the match has to work on
    // normalized text. The id survives the change of spelling.
    EXPECT_EQ(refresh()[0].id, id);
}

TEST_F(HotWordManagerTest, AFailedOrUndecodableRefreshKeepsTheList)
{
    serve({QStringLiteral("a")});
    const QList<HotWord> before = refresh();
    // Three ways to fail: an error code from the server, a list whose weight 1.5 is not a whole
    // number, and a body that is not JSON. One bad word rejects the whole list, so "x" is not
    // taken over.
    for (const QByteArray& body : {QByteArray(R"({"code":5})"), QByteArray(R"({"code":0,"data":[{"text":"x","weight":1.5}]})"),
                                   QByteArray("<html>")}) {
        server().setReply("GET", kList, FakeApiServer::json(body));
        EXPECT_EQ(refresh(), before) << body.toStdString();
    }
}

TEST_F(HotWordManagerTest, AStaleRefreshDoesNotOverwriteANewerOne)
{
    server().setReply("GET", kList,
                      FakeApiServer::Reply{.body = listReply({QStringLiteral("old")}),
                                           .fault = FakeApiServer::Fault::Delay, .delay = 150ms});
    Outcome<QList<HotWord>> slow;
    m_manager.refreshHotWordsFromServer(slow.callback());
    // The first request has to be with the server before the reply is changed, or it could be
    // answered with "new" as well and the test would prove nothing.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server().requests(kList).size() == 1; }));
    serve({QStringLiteral("new")});
    EXPECT_EQ(texts(refresh()), QStringList{QStringLiteral("new")});
    // The overtaken refresh still answers its caller, but with the list now kept and not with its
    // own reply.
    EXPECT_EQ(texts(slow.wait()), QStringList{QStringLiteral("new")});
    EXPECT_EQ(texts(m_manager.cachedHotWords()), QStringList{QStringLiteral("new")});
}

TEST_F(HotWordManagerTest, GetAllHotWordsAsksTheServerOnlyForAnEmptyList)
{
    // With nothing in the list the manager asks once. The failure gives an empty list and no
    // error.
    server().setReply("GET", kList, FakeApiServer::json(R"({"code":9})"));
    Outcome<QList<HotWord>> empty;
    m_manager.getAllHotWords(empty.callback());
    EXPECT_TRUE(empty.wait().isEmpty());
    EXPECT_EQ(server().requests(kList).size(), 1);

    serve({QStringLiteral("a")});
    refresh();
    server().clearRequests();
    Outcome<QList<HotWord>> cached;
    m_manager.getAllHotWords(cached.callback());
    // A list already at hand is still delivered through the event loop, so callers see the same
    // order with or without a request.
    EXPECT_EQ(cached.calls(), 0); // later, not inside the call
    EXPECT_EQ(texts(cached.wait()), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(cached.ranOnMainThread());
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(HotWordManagerTest, AnAddIsSentTruncatedBelowTheLimitAndRefusedAtIt)
{
    server().setReply("POST", kWord, FakeApiServer::json(R"({"code":0,"data":true})"));
    // With 49 words there is room for one more, and with 50 there is none.
    serve(numbered(49));
    refresh();
    // The add fetches the list again once it is accepted, so the reply with 50 words has to be in
    // place before the add.
    serve(numbered(50));
    const auto added = add(QStringLiteral("new"), 10.7);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value().size(), 50); // the list after the refresh
    // The weight sent to the server is truncated, so 10.7 goes out as 10. The dictation parameter
    // rounds instead and would make it 11.
    EXPECT_EQ(server().requests(kWord).value(0).json().value(QStringLiteral("weight")).toInteger(), 10);

    server().clearRequests();
    const auto refused = add(QStringLiteral("more"), 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().domain, HotWordManager::ErrorDomain);
    EXPECT_EQ(refused.error().code, HotWordManager::LimitReached);
    EXPECT_EQ(refused.error().description, QStringLiteral("已达到最大热词数量限制"));
    // The limit is checked against the kept list before anything is sent.
    EXPECT_TRUE(server().requests().isEmpty());

    // The limit applies to adding only. A longer list from the server is neither cut nor rejected,
    // but no further word can be added to it.
    serve(numbered(60)); // a server list is taken whole
    EXPECT_EQ(refresh().size(), 60);
    EXPECT_EQ(add(QStringLiteral("more"), 1).error().code, HotWordManager::LimitReached);
}

TEST_F(HotWordManagerTest, AddOutcomes)
{
    serve({QStringLiteral("a")});
    const QList<HotWord> before = refresh();

    // Accepted, but the list fetch fails: the previous list, no error.
    server().setReply("POST", kWord, FakeApiServer::json(R"({"code":0})"));
    server().setReply("GET", kList, FakeApiServer::json(R"({"code":1})"));
    const auto unrefreshed = add(QStringLiteral("b"), -0.7);
    ASSERT_TRUE(unrefreshed.ok());
    EXPECT_EQ(unrefreshed.value(), before);
    // Truncation goes toward zero, so -0.7 is sent as 0 and not as -1.
    EXPECT_EQ(server().requests(kWord).value(0).json().value(QStringLiteral("weight")).toInteger(), 0);

    server().setReply("POST", kWord, FakeApiServer::json(R"({"code":0,"data":false})"));
    const auto refused = add(QStringLiteral("b"), 1);
    // The server answered with code 0 but refused the word, so the error code is the manager's
    // own.
    EXPECT_EQ(refused.error().code, HotWordManager::AddRefused);
    EXPECT_EQ(refused.error().description, QStringLiteral("添加热词API调用返回失败"));

    server().setReply("POST", kWord, FakeApiServer::json(R"({"code":42,"msg":"满了"})"));
    // An infinite weight does not fit into the integer that is sent, so it is held at the largest
    // qint64.
    const auto failed = add(QStringLiteral("b"), std::numeric_limits<double>::infinity());
    // A failure reported by the server keeps the server's code, here 42, under a domain different
    // from the manager's ErrorDomain.
    EXPECT_EQ(failed.error().domain, QStringLiteral("HotwordServiceErrorDomain"));
    EXPECT_EQ(failed.error().code, 42);
    EXPECT_EQ(server().requests(kWord).last().json().value(QStringLiteral("weight")).toInteger(),
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(m_manager.cachedHotWords(), before);
}

TEST_F(HotWordManagerTest, ADeleteRemovesExactlyTheWordWithTheId)
{
    // Two words share the text "a" and differ in weight, so only the id can tell which one is
    // meant.
    server().setReply("GET", kList,
                      FakeApiServer::json(R"({"code":0,"data":[{"text":"a","weight":3},{"text":"b","weight":1},{"text":"a","weight":7}]})"));
    const QList<HotWord> listed = refresh();
    server().setReply("DELETE", kWord, FakeApiServer::json(R"({"code":0,"data":true})"));
    const auto deleted = remove(listed[2].id); // the second "a"
    ASSERT_TRUE(deleted.ok());
    // The list reply still holds three words, so this result comes from taking the word out of the
    // kept list and not from a new fetch.
    EXPECT_EQ(deleted.value(), (QList<HotWord>{listed[0], listed[1]}));
    // The server is not told the id. It gets the text and the weight of the word, and here the
    // weight 7 picks the second "a".
    EXPECT_EQ(server().requests(kWord).value(0).body, QByteArray(R"({"text":"a","weight":7})"));

    server().clearRequests();
    // The id went with the word, so a repeated delete fails locally and sends nothing.
    const auto stale = remove(listed[2].id);
    EXPECT_EQ(stale.error().domain, HotWordManager::ErrorDomain);
    EXPECT_EQ(stale.error().code, HotWordManager::NotListed);
    EXPECT_EQ(stale.error().description, QStringLiteral("尝试删除的热词不在本地缓存中"));
    EXPECT_TRUE(server().requests().isEmpty());

    server().setReply("DELETE", kWord, FakeApiServer::json(R"({"code":0,"data":false})"));
    const auto refused = remove(listed[1].id);
    EXPECT_EQ(refused.error().code, HotWordManager::DeleteRefused);
    EXPECT_EQ(refused.error().description, QStringLiteral("删除热词API调用返回失败"));
    // The word leaves the list only after the server agrees. A refusal keeps both words.
    EXPECT_EQ(m_manager.cachedHotWords().size(), 2);
}

TEST_F(HotWordManagerTest, ARefreshStartedBeforeADeleteDoesNotBringTheWordBack)
{
    serve({QStringLiteral("a"), QStringLiteral("b")});
    refresh();
    server().setReply("GET", kList,
                      FakeApiServer::Reply{.body = listReply({QStringLiteral("a"), QStringLiteral("b")}),
                                           .fault = FakeApiServer::Fault::Delay, .delay = 150ms});
    Outcome<QList<HotWord>> slow;
    // This refresh will be answered with both words after 150 ms, while the delete below is
    // answered without a delay.
    m_manager.refreshHotWordsFromServer(slow.callback());
    server().setReply("DELETE", kWord, FakeApiServer::json(R"({"code":0,"data":true})"));
    ASSERT_TRUE(remove(m_manager.cachedHotWords()[0].id).ok());
    slow.wait();
    // The completed delete makes the running refresh outdated, so its reply with "a" and "b" is
    // dropped and does not restore "a".
    EXPECT_EQ(texts(m_manager.cachedHotWords()), QStringList{QStringLiteral("b")});
}

TEST_F(HotWordManagerTest, TheListGoesWithTheLoginThatFetchedIt)
{
    LoginSteps::signIn(QStringLiteral("token-a"), false);
    serve({QStringLiteral("甲")});
    // The id is kept to show later that it means nothing under the next login.
    const QUuid wordOfA = refresh().value(0).id;
    EXPECT_EQ(dictationHotwords(), QStringLiteral("甲|5"));

    // Signed out: nothing is left for a page or a dictation.
    LoginSteps::signOut();
    // Nothing is waited for here: the list has to be empty as soon as the sign-out returns.
    EXPECT_TRUE(m_manager.cachedHotWords().isEmpty());
    EXPECT_EQ(dictationHotwords(), std::nullopt);

    // The next login gets its own list, fetched with its own token, and never deletes a word of
    // the list before.
    serve({QStringLiteral("乙")});
    // The test starts no refresh after this sign-in. The new list has to arrive by itself.
    LoginSteps::signIn(QStringLiteral("token-b"));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return texts(m_manager.cachedHotWords()) == QStringList{QStringLiteral("乙")}; }));
    EXPECT_GE(listRequestsWith("token-b"), 1);
    EXPECT_EQ(dictationHotwords(), QStringLiteral("乙|5"));
    // The old id is looked up in the new login's list, is not found there, and no delete request
    // goes out under the wrong token.
    EXPECT_EQ(remove(wordOfA).error().code, HotWordManager::NotListed);
    EXPECT_TRUE(server().requests(kWord).isEmpty());
}

TEST_F(HotWordManagerTest, AReplyForALoginThatIsGoneChangesNothing)
{
    using namespace std::chrono_literals;
    // Each way a login can change gets its own pass, which starts by signing in again as
    // "token-a".
    for (const LoginSteps::LoginChange& change : LoginSteps::kLoginChanges) {
        SCOPED_TRACE(change.name);
        LoginSteps::signIn(QStringLiteral("token-a"), false);
        server().clearRequests();
        server().setReply("GET", kList, FakeApiServer::Reply{.body = listReply({QStringLiteral("甲")}),
                                                             .fault = FakeApiServer::Fault::Delay, .delay = 300ms});
        Outcome<QList<HotWord>> late;
        m_manager.refreshHotWordsFromServer(late.callback());
        // The login may change only once the request is out, otherwise the refresh would not
        // belong to the login that goes away.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server().requests(kList).size() == 1; }));
        change.happen();
        // The caller is still answered, with an empty list, so nobody waits forever for a reply
        // that was discarded.
        EXPECT_TRUE(late.wait().isEmpty());
        EXPECT_TRUE(m_manager.cachedHotWords().isEmpty());
    }
}

// A delete of the login before, answered once the next one's refresh is on its way, leaves that
// refresh its list.
TEST_F(HotWordManagerTest, ALateDeleteOfTheLoginBeforeDoesNotOvertakeTheNextLoginsRefresh)
{
    using namespace std::chrono_literals;
    LoginSteps::signIn(QStringLiteral("token-a"), false);
    serve({QStringLiteral("甲")});
    const QUuid wordOfA = refresh().value(0).id;
    server().setReply("DELETE", kWord, FakeApiServer::Reply{.body = R"({"code":0,"data":true})",
                                                            .fault = FakeApiServer::Fault::Delay, .delay = 300ms});
    Outcome<Result<QList<HotWord>>> deleted;
    // The delete is sent under token-a and its reply is held back for 300 ms, long enough for the
    // login to change in between.
    m_manager.deleteHotWord(wordOfA, deleted.callback());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server().requests(kWord).size() == 1; }));

    LoginSteps::signOut();
    LoginSteps::signIn(QStringLiteral("token-b"), false);
    server().setReply("GET", kList, FakeApiServer::Reply{.body = listReply({QStringLiteral("乙")}),
                                                         .fault = FakeApiServer::Fault::Delay, .delay = 1000ms});
    Outcome<QList<HotWord>> refreshed;
    // The refresh takes 1000 ms, so the reply to the old delete comes in while it is still
    // running.
    m_manager.refreshHotWordsFromServer(refreshed.callback());
    deleted.wait();
    // Within one login a completed delete outdates a running refresh. This delete belongs to
    // another login and must not do so, or the new list would be lost.
    EXPECT_EQ(texts(refreshed.wait()), QStringList{QStringLiteral("乙")});
    EXPECT_EQ(texts(m_manager.cachedHotWords()), QStringList{QStringLiteral("乙")});
}
