/*
 * Exercises the hot word page's model together with a real manager, against a fake API server
 * whose replies the tests script by method and path. A test sets the replies first, then acts
 * through the model, waits for its signals, and checks both the model's state and the requests the
 * server recorded. Adds and deletes go to one path and the list is read from another, so a test
 * that adds a word also serves the list expected afterwards. The fixture's manager and model share
 * that server and are rebuilt for a fresh start, model first.
 */
#include "ui/pages/hotWords/HotWordsViewModel.h"

#include "support/ApiTestFixture.h"
#include "support/LoginSteps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <functional>

using namespace std::chrono_literals;

namespace {

const QString kList = QStringLiteral("qasr/hotwordlist");
const QString kWord = QStringLiteral("qasr/hotword");

// Builds a successful list reply, keeping order and duplicates; an empty list gives "data":[]. The
// entries carry text and weight but no id, so the ids the tests read from the model do not come
// from the server.
QByteArray listReply(const QList<std::pair<QString, int>>& words)
{
    QJsonArray array;
    for (const auto& [text, weight] : words)
        array.append(QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("weight"), weight}});
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("data"), array}}).toJson(QJsonDocument::Compact);
}

// The texts are distinct and share weight 10: numbered(2) gives w0 and w1.
QList<std::pair<QString, int>> numbered(int count)
{
    QList<std::pair<QString, int>> words;
    for (int i = 0; i < count; ++i)
        words.append({QStringLiteral("w%1").arg(i), 10});
    return words;
}

class HotWordsViewModelTest : public ApiTestFixture {
protected:
    // Sets the reply alone; nothing is fetched until the manager or the model asks for the list.
    void serve(const QList<std::pair<QString, int>>& words)
    {
        server().setReply("GET", kList, FakeApiServer::json(listReply(words)));
    }
    // The method is POST for an add and DELETE for a removal. "data":true is what makes it a
    // success: the same code 0 with false is a refusal.
    void accept(const QByteArray& method) { server().setReply(method, kWord, FakeApiServer::json(R"({"code":0,"data":true})")); }

    // Loads the page's list through a fresh refresh of the manager.
    void load(const QList<std::pair<QString, int>>& words)
    {
        // The refresh is waited for before the page loads, so the manager already holds these
        // words by then.
        serve(words);
        Outcome<QList<HotWord>> refreshed;
        manager().refreshHotWordsFromServer(refreshed.callback());
        refreshed.wait();
        // Created after the refresh, so a change signalled during it does not end the wait below,
        // and before loadHotWords, so a signal raised inside that call is still counted.
        QSignalSpy changed(m_model.get(), &HotWordsViewModel::hotWordsChanged);
        model().loadHotWords();
        // ASSERT_TRUE returns from load alone: a timeout marks the test as failed, but the calling
        // test goes on.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return changed.count() > 0; }));
    }

    // Runs an action and waits until the model has shown an alert or a new list.
    void settle(const std::function<void()>& action)
    {
        // Both spies exist before the action runs, so signals raised inside it count too.
        // Whichever comes first ends the wait, so callers must check for themselves whether it was
        // an alert or a list.
        QSignalSpy alerts(m_model.get(), &HotWordsViewModel::alertChanged);
        QSignalSpy lists(m_model.get(), &HotWordsViewModel::hotWordsChanged);
        action();
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return alerts.count() + lists.count() > 0; }));
    }

    QStringList texts()
    {
        QStringList result;
        for (const HotWord& word : model().hotWords())
            result.append(word.text);
        return result;
    }

    // A new manager and page model, as a fresh start of the program.
    void restart()
    {
        // The model holds on to the manager it was built with, so it goes first. References taken
        // from model() or manager() before this call are no longer valid.
        m_model.reset();
        m_manager = std::make_unique<HotWordManager>();
        m_model = std::make_unique<HotWordsViewModel>(*m_manager);
    }

    HotWordManager& manager() { return *m_manager; }
    HotWordsViewModel& model() { return *m_model; }

    // Declared before the model, so it is built first and destroyed last.
    std::unique_ptr<HotWordManager> m_manager = std::make_unique<HotWordManager>();
    std::unique_ptr<HotWordsViewModel> m_model = std::make_unique<HotWordsViewModel>(*m_manager);
};

} // namespace

TEST_F(HotWordsViewModelTest, TheFieldKeepsTenCharactersAndBlanksDoNotCount)
{
    // The limit counts characters as the user sees them, not code units: the thumb with a skin
    // tone is four UTF-16 units, so ten of them keep 40 units. The last case mixes scripts and is
    // exactly ten characters, so it stays whole.
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {QStringLiteral("一二三四五六七八九十壹贰"), QStringLiteral("一二三四五六七八九十")},
        {QString(QStringLiteral("👍🏽")).repeated(12), QString(QStringLiteral("👍🏽")).repeated(10)},
        {QString(QStringLiteral("👨‍👩‍👧")).repeated(11), QString(QStringLiteral("👨‍👩‍👧")).repeated(10)},
        {QStringLiteral("abcdefghijkl"), QStringLiteral("abcdefghij")},
        {QString(QStringLiteral("e\u0301")).repeated(12), QString(QStringLiteral("e\u0301")).repeated(10)},
        {QStringLiteral("语音a👍🏽bc识别de"), QStringLiteral("语音a👍🏽bc识别de")},
    };
    for (const auto& c : cases) {
        QSignalSpy changed(m_model.get(), &HotWordsViewModel::newHotWordChanged);
        model().setNewHotWord(c.typed);
        EXPECT_EQ(model().newHotWord(), c.kept);
        EXPECT_EQ(changed.count(), 1) << c.typed.toStdString();
        // The same over-long text again still announces the cut, so a field showing it takes it back.
        model().setNewHotWord(c.typed);
        // "abcdefghijkl" is cut and counts 1, then 2 on the repeat; the ten-character mixed text
        // stays at 1, since setting it again changes nothing.
        EXPECT_EQ(changed.count(), c.typed == c.kept ? 1 : 2);
        // Empties the field so that the next case's first set is a change again.
        model().setNewHotWord(QString());
    }

    // U+3000 is the full-width space, which must count as blank like the ASCII ones.
    for (const QString& blank : {QStringLiteral(" "), QStringLiteral(" \t\n"), QStringLiteral("\u3000")}) {
        model().setNewHotWord(blank);
        EXPECT_FALSE(model().canAdd());
    }
    // Blanks around a real character do not block the add, and the request below shows they are
    // sent untrimmed.
    model().setNewHotWord(QStringLiteral(" 词 "));
    EXPECT_TRUE(model().canAdd());
    accept("POST");
    serve({{QStringLiteral(" 词 "), 10}});
    settle([&] { model().addHotWord(); });
    EXPECT_EQ(server().requests(kWord).value(0).body, QByteArray(R"({"text":" 词 ","weight":10})"));
}

// The weight starts at the middle (10, index 1), goes to 100 with index 2, and drops to 8, the low
// one, once the add succeeds. The refused second add must leave both the text and the 100 in place
// for another try.
TEST_F(HotWordsViewModelTest, AnAddEmptiesTheFieldAndChoosesLowAFailureKeepsBoth)
{
    load({});
    EXPECT_EQ(model().newHotWordWeight(), 10.0);
    EXPECT_EQ(model().newHotWordWeightIndex(), 1);
    model().setNewHotWord(QStringLiteral("识别"));
    model().setNewHotWordWeightIndex(2);
    accept("POST");
    serve({{QStringLiteral("识别"), 100}});
    settle([&] { model().addHotWord(); });
    EXPECT_EQ(server().requests(kWord).value(0).json().value(QStringLiteral("weight")).toInteger(), 100);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("识别")});
    EXPECT_EQ(model().hotWordRows().value(0).toMap().value(QStringLiteral("weightLabel")), QStringLiteral("高"));
    EXPECT_TRUE(model().newHotWord().isEmpty());
    EXPECT_EQ(model().newHotWordWeight(), 8.0);
    EXPECT_EQ(HotWordsViewModel::weightLabels().value(model().newHotWordWeightIndex()), QStringLiteral("低"));

    model().setNewHotWord(QStringLiteral("热词"));
    model().setNewHotWordWeightIndex(2);
    server().setReply("POST", kWord, FakeApiServer::json(R"({"code":0,"data":false})"));
    settle([&] { model().addHotWord(); });
    EXPECT_EQ(model().newHotWord(), QStringLiteral("热词"));
    EXPECT_EQ(model().newHotWordWeight(), 100.0);
    EXPECT_TRUE(model().canAdd());
}

TEST_F(HotWordsViewModelTest, FiftyWordsDisableAddingAndTheCountShowsThem)
{
    // The field keeps its text between the two loads, so the step from 49 to 50 words is what
    // turns adding off.
    load(numbered(49));
    model().setNewHotWord(QStringLiteral("x"));
    EXPECT_TRUE(model().canAdd());
    EXPECT_EQ(model().listSubtitle(), QStringLiteral("49/50 个热词"));
    load(numbered(50));
    EXPECT_FALSE(model().canAdd());
    EXPECT_EQ(model().listSubtitle(), QStringLiteral("50/50 个热词"));
}

// 8, 10 and 100 have labels of their own; 5 matches none of them and shows the middle one.
TEST_F(HotWordsViewModelTest, RowsShowTheWeightsLabelAndAnyOtherWeightAsMiddle)
{
    load({{QStringLiteral("a"), 8}, {QStringLiteral("b"), 10}, {QStringLiteral("c"), 100}, {QStringLiteral("d"), 5}});
    QStringList labels;
    for (const QVariant& row : model().hotWordRows())
        labels.append(row.toMap().value(QStringLiteral("weightLabel")).toString());
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("低"), QStringLiteral("中"), QStringLiteral("高"), QStringLiteral("中")}));
}

TEST_F(HotWordsViewModelTest, EachFailureShowsItsAlert)
{
    // The actions call model() and manager() when they run, so they reach the pair that restart()
    // has just made. The server is not renewed between cases, so an action sets the replies it
    // depends on.
    const struct {
        const char* situation;
        std::function<void()> act;
        QString alert;
    } cases[] = {
        {"the manager already holds 50",
         [this] {
             // With 49 words on the page the model still allows the add, so the refusal comes from
             // the manager's own count of 50.
             load(numbered(49));
             serve(numbered(50)); // the manager learns of a 50th word the page has not seen
             Outcome<QList<HotWord>> refreshed;
             manager().refreshHotWordsFromServer(refreshed.callback());
             refreshed.wait();
             model().setNewHotWord(QStringLiteral("x"));
             settle([&] { model().addHotWord(); });
         },
         QStringLiteral("添加失败: 已达到最大热词数量限制")},
        {"the server refuses the add",
         [this] {
             server().setReply("POST", kWord, FakeApiServer::json(R"({"code":0,"data":false})"));
             model().setNewHotWord(QStringLiteral("x"));
             settle([&] { model().addHotWord(); });
         },
         QStringLiteral("添加失败: 添加热词API调用返回失败")},
        {"the add fails otherwise",
         [this] {
             // A code other than 0 puts the server's msg into the alert, while "data":false gives
             // a fixed text.
             server().setReply("POST", kWord, FakeApiServer::json(R"({"code":42,"msg":"满了"})"));
             model().setNewHotWord(QStringLiteral("x"));
             settle([&] { model().addHotWord(); });
         },
         QStringLiteral("添加失败: API错误: 满了")},
        {"the word is no longer in the manager's list",
         [this] {
             // The refresh swaps a for b in the manager while the page still lists a, whose id is
             // then used for the delete.
             load({{QStringLiteral("a"), 8}});
             serve({{QStringLiteral("b"), 8}});
             Outcome<QList<HotWord>> refreshed;
             manager().refreshHotWordsFromServer(refreshed.callback());
             refreshed.wait();
             settle([&] { model().deleteHotWord(model().hotWords()[0].id.toString()); });
         },
         QStringLiteral("删除失败: 尝试删除的热词不在本地缓存中")},
        {"the server refuses the delete",
         [this] {
             load({{QStringLiteral("a"), 8}});
             server().setReply("DELETE", kWord, FakeApiServer::json(R"({"code":0,"data":false})"));
             settle([&] { model().deleteHotWord(model().hotWords()[0].id.toString()); });
         },
         QStringLiteral("删除失败: 删除热词API调用返回失败")},
        {"the delete fails otherwise",
         [this] {
             load({{QStringLiteral("a"), 8}});
             server().setReply("DELETE", kWord, FakeApiServer::json(R"({"code":7,"msg":"不行"})"));
             settle([&] { model().deleteHotWord(model().hotWords()[0].id.toString()); });
         },
         QStringLiteral("删除失败: API错误: 不行")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        restart();
        c.act();
        EXPECT_TRUE(model().showAlert());
        EXPECT_EQ(model().alertMessage(), c.alert);
        model().dismissAlert();
        EXPECT_FALSE(model().showAlert());
    }
}

// The list is empty before and after, yet the change signal must still come, so that a page
// waiting for its load is told it ended.
TEST_F(HotWordsViewModelTest, AFailedLoadShowsWhatTheManagerDeliversWithoutAnAlert)
{
    server().setReply("GET", kList, FakeApiServer::json(R"({"code":9})"));
    QSignalSpy changed(m_model.get(), &HotWordsViewModel::hotWordsChanged);
    model().loadHotWords();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return changed.count() > 0; }));
    EXPECT_TRUE(model().hotWords().isEmpty());
    EXPECT_FALSE(model().showAlert());
}

// The delayed reply keeps the first add pending while the second call is made, and canAdd is false
// for that time.
TEST_F(HotWordsViewModelTest, TwoQuickPressesSendOneAdd)
{
    server().setReply("POST", kWord,
                      FakeApiServer::Reply{.body = R"({"code":0,"data":true})", .fault = FakeApiServer::Fault::Delay, .delay = 150ms});
    serve({{QStringLiteral("x"), 10}});
    model().setNewHotWord(QStringLiteral("x"));
    model().addHotWord();
    EXPECT_FALSE(model().canAdd());
    model().addHotWord();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return model().hotWords().size() == 1; }));
    EXPECT_EQ(server().requests(kWord).size(), 1);
}

// Both rows have the same text, so the id picks the row and the weight in the request tells the
// two apart.
TEST_F(HotWordsViewModelTest, ThePressedRowOfATextListedTwiceIsDeleted)
{
    load({{QStringLiteral("a"), 8}, {QStringLiteral("a"), 100}});
    accept("DELETE");
    const QList<HotWord> listed = model().hotWords();
    settle([&] { model().deleteHotWord(listed[1].id.toString()); });
    EXPECT_EQ(server().requests(kWord).value(0).body, QByteArray(R"({"text":"a","weight":100})"));
    // The served list still holds both words, so the single row left was not read back from the
    // server.
    EXPECT_EQ(model().hotWords(), QList<HotWord>{listed[0]});

    // A row no longer listed, and positions outside the list, send nothing.
    server().clearRequests();
    model().deleteHotWord(listed[1].id.toString());
    // One row is left, so 0 is the sole valid position; 1 lies just past the end.
    model().deleteHotWords({-1, 1, 7});
    // Gives a request sent by mistake time to reach the server before the check.
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(HotWordsViewModelTest, AWeightUpdateIsAnAddAndItsFailureReloads)
{
    load({{QStringLiteral("a"), 8}});
    const HotWord word = model().hotWords()[0];
    accept("POST");
    serve({{QStringLiteral("a"), 100}});
    settle([&] { model().updateHotWordWeight(HotWord{.id = word.id, .text = word.text, .weight = 100}); });
    EXPECT_EQ(server().requests(kWord).value(0).body, QByteArray(R"({"text":"a","weight":100})"));
    EXPECT_EQ(model().hotWords().value(0).weight, 100.0);

    server().setReply("POST", kWord, FakeApiServer::json(R"({"code":0,"data":false})"));
    // settle() would not do here: the alert could end its wait before the reloaded list arrives.
    QSignalSpy reloaded(m_model.get(), &HotWordsViewModel::hotWordsChanged);
    // This copy still has weight 8, so the refused update asks for 8 and the reload brings back
    // the served 100.
    model().updateHotWordWeight(word);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return reloaded.count() > 0; }));
    EXPECT_EQ(model().alertMessage(), QStringLiteral("更新失败: 添加热词API调用返回失败"));
    EXPECT_EQ(model().hotWords().value(0).weight, 100.0);
}

// The second model is destroyed while its requests are under way. The manager outlives it, and its
// cache reaching one word shows that it still handles replies.
TEST_F(HotWordsViewModelTest, RepliesAfterTheModelIsGoneChangeNothing)
{
    server().setReply("POST", kWord,
                      FakeApiServer::Reply{.body = R"({"code":0,"data":true})", .fault = FakeApiServer::Fault::Delay, .delay = 100ms});
    serve({{QStringLiteral("x"), 10}});
    {
        HotWordsViewModel gone(*m_manager);
        gone.setNewHotWord(QStringLiteral("x"));
        gone.addHotWord();
        gone.loadHotWords();
    }
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return manager().cachedHotWords().size() == 1; }));
}

TEST_F(HotWordsViewModelTest, ThePageShowsOnlyTheSignedInLoginsWords)
{
    LoginSteps::signIn(QStringLiteral("token-a"), false);
    load({{QStringLiteral("甲"), 10}});
    // Kept from before the sign-out, to try a delete with an id that belongs to the previous
    // login.
    const QString wordOfA = model().hotWordRows().value(0).toMap().value(QStringLiteral("id")).toString();

    LoginSteps::signOut();
    EXPECT_TRUE(model().hotWordRows().isEmpty());
    EXPECT_EQ(model().listSubtitle(), QStringLiteral("0/50 个热词"));
    model().toggleEditing();
    model().deleteHotWord(wordOfA); // a row still on screen
    EXPECT_TRUE(server().requests(kWord).isEmpty());

    // Served before signing in, because the test never asks for a load itself: the sign-in has to
    // bring the new list.
    serve({{QStringLiteral("乙"), 10}});
    LoginSteps::signIn(QStringLiteral("token-b"));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return texts() == QStringList{QStringLiteral("乙")}; }));
}
