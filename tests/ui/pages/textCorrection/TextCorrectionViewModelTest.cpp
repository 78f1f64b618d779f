/*
 * Tests the view model of the text-correction page: loading, deleting, the feature switch and the
 * tie to the signed-in user. A load replaces the groups, their rows and the selection; a deletion
 * the server confirms starts another load. Replies can come late, out of order, after the model is
 * gone or after the login has changed, and the tests use delayed replies to force such cases. Most
 * results are read from the model, the rest from the log and from the requests the server
 * received.
 */
#include "ui/pages/textCorrection/TextCorrectionViewModel.h"

#include "GroupReplies.h"
#include "support/ApiTestFixture.h"
#include "support/FakeWorkspace.h"
#include "support/LoginSteps.h"
#include "ui/pages/textCorrection/GroupEditorViewModel.h"
#include "util/DictationSettings.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using namespace GroupReplies;

namespace {

class TextCorrectionViewModelTest : public ApiTestFixture {
protected:
    // Replaces the list reply for requests that arrive from now on; it triggers no load.
    void serve(const QJsonArray& groups) { server().setReply("GET", kList, FakeApiServer::json(list(groups))); }

    // isLoading() is already true when loadData() returns, so the wait cannot end before the load
    // has begun.
    void load(TextCorrectionViewModel& model)
    {
        model.loadData();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isLoading(); }));
    }

    // Deletes and waits until the model has handled the reply: a failure shown, or a reload done.
    void remove(TextCorrectionViewModel& model, const QString& id, const QByteArray& reply)
    {
        server().setReply("DELETE", kGroups + QLatin1Char('/') + id, FakeApiServer::json(reply));
        // Taken before the deletion, so that a reload shows up as a count above it.
        const qsizetype loads = server().requests(kList).size();
        // The spy has to exist before the request, or an early error would be missed and the wait
        // would run out.
        QSignalSpy errors(&model, &TextCorrectionViewModel::errorMessageChanged);
        model.deleteGroupWithId(id);
        // Ends on either outcome, so the same helper serves refused and confirmed deletions. A
        // list request seen here has not been answered yet, hence the second wait.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return errors.count() > 0 || server().requests(kList).size() > loads; }));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isLoading(); }));
    }

    static QStringList names(const QList<TextCorrectionGroup>& groups)
    {
        QStringList result;
        for (const TextCorrectionGroup& group : groups)
            result.append(group.name);
        return result;
    }

    FakeWorkspace m_workspace;
};

} // namespace

TEST_F(TextCorrectionViewModelTest, ALoadLogsEveryGroupWithItsPromptsLengthOnly)
{
    // Twenty characters, matching the 20 in the log line below.
    const QString twenty = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
    const QString longer = QStringLiteral("请把口语改成书面语，去掉语气词，保留专有名词和数字不要改动");
    // One such emoji is two code points, the hand and its skin tone, and four UTF-16 units.
    // Repeated 21 times it has to be logged as 42, which is the count of code points, not the 84
    // that size() returns.
    const QString emoji = QString(QStringLiteral("👍🏽")).repeated(21);
    serve({group(QStringLiteral("g1"), QStringLiteral("邮件"), twenty, {app("org.kde.kate", "Kate")}),
           group(QStringLiteral("g2"), QStringLiteral("聊天"), longer),
           group(std::nullopt, QStringLiteral("无编号"), emoji)});
    TextCorrectionViewModel model(m_workspace);
    load(model);

    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("[TextCorrection] 分组[0]: name=邮件, apps=1, prompt=长度 20\n")));
    // size() can stand in for the logged length here, because these characters take one UTF-16
    // unit each.
    EXPECT_TRUE(text.contains(QStringLiteral("[TextCorrection] 分组[1]: name=聊天, apps=0, prompt=长度 %1\n").arg(longer.size())));
    EXPECT_TRUE(text.contains(QStringLiteral("[TextCorrection] 分组[2]: name=无编号, apps=0, prompt=长度 42\n")));
    // Nor does the reply's line show them.
    for (const QString& prompt : {twenty, longer, emoji})
        EXPECT_FALSE(text.contains(prompt.left(4))) << prompt.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[TextCorrection] 成功加载 3 个分组")));
    EXPECT_TRUE(text.indexOf(QStringLiteral("分组[2]")) < text.indexOf(QStringLiteral("成功加载 3 个分组")));
    EXPECT_EQ(names(model.groups()), (QStringList{QStringLiteral("邮件"), QStringLiteral("聊天"), QStringLiteral("无编号")}));
    // After a first load the first group is selected.
    EXPECT_EQ(model.selectedGroup()->name, QStringLiteral("邮件"));
    // groups() still holds all three, so a row's index need not match the index of its group.
    EXPECT_EQ(model.groupRows().size(), 2); // a group without an id gets no row
    const QVariantMap row = model.groupRows().value(0).toMap();
    EXPECT_EQ(row.value("appCountText"), QStringLiteral("1 个应用"));
    // The reply had no type, and such a group counts as a custom one.
    EXPECT_EQ(row.value("typeLabel"), QStringLiteral("自定义"));

    serve({});
    // The log keeps the lines of the first load, so the checks below look only at what was added
    // after this point.
    const qsizetype before = log().size();
    load(model);
    EXPECT_TRUE(model.groups().isEmpty());
    // An empty list leaves nothing to select, so the old selection must not linger.
    EXPECT_FALSE(model.selectedGroup());
    const QString emptyLoad = log().mid(before);
    EXPECT_FALSE(emptyLoad.contains(QStringLiteral("分组[")));
    EXPECT_TRUE(emptyLoad.contains(QStringLiteral("[TextCorrection] 成功加载 0 个分组")));
}

TEST_F(TextCorrectionViewModelTest, AFailedLoadKeepsTheListAndSelection)
{
    serve({group(QStringLiteral("g1"), QStringLiteral("邮件"), QStringLiteral("p"), {}, QStringLiteral("preset"))});
    TextCorrectionViewModel model(m_workspace);
    load(model);
    // The type "preset" gives the system label; compare the row without a type in the test above.
    EXPECT_EQ(model.groupRows().value(0).toMap().value("typeLabel"), QStringLiteral("系统预设"));

    // The error sits in the body's code, not in a broken connection, and its message reaches the
    // page together with the code.
    server().setReply("GET", kList, FakeApiServer::json(R"({"code":500,"msg":"坏了"})"));
    load(model);
    EXPECT_EQ(names(model.groups()), QStringList{QStringLiteral("邮件")});
    EXPECT_EQ(model.selectedGroup()->name, QStringLiteral("邮件"));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("服务器错误(500): 坏了"));
    EXPECT_TRUE(log().contains(QStringLiteral("[TextCorrection] 获取分组失败: serverError(message: \"坏了\", code: 500)")));

    serve({});
    // Called directly, because load() would return after the load and hide the state at its start.
    model.loadData();
    EXPECT_FALSE(model.errorMessage()); // cleared as the next load starts
    EXPECT_TRUE(model.isLoading());
    // Lets the request finish before the model is destroyed at the end of the test.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isLoading(); }));
}

TEST_F(TextCorrectionViewModelTest, TheSwitchIsStoredAsABooleanAndReadOnceAtCreation)
{
    const QString key = DictationSettings::TextCorrectionEnabledKey;
    TextCorrectionViewModel model(m_workspace);
    EXPECT_FALSE(model.isEnabled());
    model.toggleFeature(true);
    // Compared as a typed value: a stored text "true" would not pass.
    EXPECT_EQ(settings().object(key), SettingsStore::Value(true));
    // This model read the store when it was built and does not look again, so writing the setting
    // leaves its own state alone.
    EXPECT_FALSE(model.isEnabled()); // the switch sets it, not the store
    // A second model, built after the write, starts with the stored value.
    EXPECT_TRUE(TextCorrectionViewModel(m_workspace).isEnabled());
    model.toggleFeature(false);
    EXPECT_EQ(settings().object(key), SettingsStore::Value(false));
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("[TextCorrection] 功能开关: true")));
    EXPECT_TRUE(text.contains(QStringLiteral("[TextCorrection] 功能开关: false")));
}

TEST_F(TextCorrectionViewModelTest, OnlyADeletionTheServerConfirmsReloads)
{
    serve({group(QStringLiteral("g1"), QStringLiteral("a"), QStringLiteral("p")),
           group(QStringLiteral("g2"), QStringLiteral("b"), QStringLiteral("p"))});
    TextCorrectionViewModel model(m_workspace);
    load(model);
    const auto loads = [&] { return server().requests(kList).size(); };

    // Set before the deletion, because the reload it starts fetches this list.
    serve({group(QStringLiteral("g2"), QStringLiteral("b"), QStringLiteral("p"))});
    remove(model, QStringLiteral("g1"), verdict(true));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return model.groups().size() == 1; }));
    // The first load and the one after the deletion.
    EXPECT_EQ(loads(), 2);
    EXPECT_TRUE(log().contains(QStringLiteral("[TextCorrection] 删除分组成功\n")));

    // Code 0 with false: the server answered, but nothing was deleted, so an error shows and no
    // reload follows.
    remove(model, QStringLiteral("g2"), verdict(false));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("删除分组API调用返回失败"));
    // Deleting has the number 3 in its log line, next to 1 for creating and 2 for updating.
    EXPECT_TRUE(log().contains(
        QStringLiteral("[TextCorrection] 删除分组失败: TextCorrectionViewModel(3): 删除分组API调用返回失败")));

    // An error code takes the other path: the server's message is shown, and the log line names
    // the server error instead of the model.
    remove(model, QStringLiteral("g2"), R"({"code":3,"msg":"不存在"})");
    EXPECT_EQ(model.errorMessage(), QStringLiteral("服务器错误(3): 不存在"));
    EXPECT_TRUE(log().contains(QStringLiteral("[TextCorrection] 删除分组失败: serverError(message: \"不存在\", code: 3)")));
    // Gives a wrong reload time to arrive; the count must still be 2 after both refusals.
    TestEnvironment::spin(50ms);
    EXPECT_EQ(loads(), 2);

    // A group without an id, or one not listed, sends nothing.
    server().clearRequests();
    // No id is set, so there is no address to send the deletion to.
    model.deleteGroup(TextCorrectionGroup{.name = QStringLiteral("x")});
    // The list holds just g2 by now, and an id is looked up there before anything is sent.
    model.deleteGroupWithId(QStringLiteral("g9"));
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(TextCorrectionViewModelTest, RepliesAfterTheModelIsGoneOnlyLog)
{
    serve({group(QStringLiteral("g1"), QStringLiteral("a"), QStringLiteral("p"))});
    // Held by pointer so that the test can destroy it while requests are open.
    auto model = std::make_unique<TextCorrectionViewModel>(m_workspace);
    load(*model);
    // Both replies are delayed by 100 ms, so the model is gone when they come in.
    server().setReply("GET", kList, FakeApiServer::Reply{.body = list({}), .fault = FakeApiServer::Fault::Delay, .delay = 100ms});
    server().setReply("DELETE", kGroups + QStringLiteral("/g1"),
                      FakeApiServer::Reply{.body = verdict(true), .fault = FakeApiServer::Fault::Delay, .delay = 100ms});
    model->loadData();
    model->deleteGroupWithId(QStringLiteral("g1"));
    // The replies still reach their handlers after this, so those may log but must not touch the
    // model.
    model.reset();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return log().contains(QStringLiteral("成功加载 0 个分组")) && log().contains(QStringLiteral("删除分组成功\n"));
    }));
    TestEnvironment::spin(50ms);
    // One request from load() and one from loadData(). A living model would have sent a third
    // after the confirmed deletion.
    EXPECT_EQ(server().requests(kList).size(), 2); // no reload after the deletion
}

TEST_F(TextCorrectionViewModelTest, AnOvertakenLoadIsDroppedAndLoadingEndsWithTheNewest)
{
    TextCorrectionViewModel model(m_workspace);
    // Like serve(), but the answer takes 200 ms, long enough for another load to be sent in
    // between.
    const auto slowly = [&](const QJsonArray& groups) {
        server().setReply("GET", kList, FakeApiServer::Reply{.body = list(groups), .fault = FakeApiServer::Fault::Delay, .delay = 200ms});
    };
    // Waits until the server has seen this many list requests since the test began. Changing the
    // reply before that could hand the new list to the older request.
    const auto received = [&](qsizetype count) {
        return TestEnvironment::waitUntil([&] { return server().requests(kList).size() == count; });
    };

    // An old slow load answers after a newer one: the deleted group does not come back.
    slowly({group(QStringLiteral("g1"), QStringLiteral("old"), QStringLiteral("p"))});
    model.loadData();
    ASSERT_TRUE(received(1));
    serve({group(QStringLiteral("g2"), QStringLiteral("new"), QStringLiteral("p"))});
    model.loadData();
    // The second list arrives at once while the first is still held back.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.groups().isEmpty(); }));
    // Loading ends with the newest request, even though an older one is open.
    EXPECT_FALSE(model.isLoading());
    // Both lists have one group and so log the same line; the second occurrence proves that the
    // late reply has been handled before the groups are checked.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log().count(QStringLiteral("成功加载 1 个分组")) == 2; }));
    EXPECT_EQ(names(model.groups()), QStringList{QStringLiteral("new")});

    // An older reply that is not overtaken is shown, but loading goes on until the newest answers.
    serve({group(QStringLiteral("g3"), QStringLiteral("first"), QStringLiteral("p"))});
    model.loadData();
    // The third request overall, after the two of the first half.
    ASSERT_TRUE(received(3));
    slowly({group(QStringLiteral("g4"), QStringLiteral("second"), QStringLiteral("p"))});
    model.loadData();
    // Nothing newer has answered yet, so this list may be shown; the 200 ms of the next reply
    // leave time to see it.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return names(model.groups()) == QStringList{QStringLiteral("first")}; }));
    // Had the older reply ended the loading state, the page would look finished while its list was
    // about to change.
    EXPECT_TRUE(model.isLoading());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(names(model.groups()), QStringList{QStringLiteral("second")});
}

TEST_F(TextCorrectionViewModelTest, ThePageShowsOnlyTheSignedInLoginsGroups)
{
    LoginSteps::signIn(QStringLiteral("token-a"), false);
    serve({group(QStringLiteral("a1"), QStringLiteral("甲的分组"), QStringLiteral("甲的提示词"))});
    TextCorrectionViewModel model(m_workspace);
    load(model);
    // An edit sheet is filled from a loaded group, so it holds data of the login that loaded it.
    model.openEditSheet(QStringLiteral("a1"));
    ASSERT_TRUE(model.groupSheet());

    QSignalSpy sheets(&model, &TextCorrectionViewModel::groupSheetChanged);
    LoginSteps::signOut();
    EXPECT_TRUE(model.groups().isEmpty());
    EXPECT_TRUE(model.groupRows().isEmpty());
    EXPECT_FALSE(model.selectedGroup());
    EXPECT_FALSE(model.groupSheet()) << "the group's prompt stays on screen with its save";
    // Signing out closes the sheet with a single signal.
    EXPECT_EQ(sheets.count(), 1);
    // The id is no longer listed after the sign-out, so neither the sheet nor the deletion below
    // finds a group.
    model.openEditSheet(QStringLiteral("a1"));
    EXPECT_FALSE(model.groupSheet());
    model.deleteGroupWithId(QStringLiteral("a1"));
    // Time for a wrong request to arrive, as its absence cannot be waited for.
    TestEnvironment::spin(100ms);
    EXPECT_TRUE(server().requests(kGroups + QStringLiteral("/a1")).isEmpty());

    // A new group's sheet holds only what the user typed: it stays.
    model.openCreateSheet();
    model.groupSheet()->setGroupName(QStringLiteral("草稿"));
    LoginSteps::signOut();
    EXPECT_EQ(model.groupSheet()->groupName(), QStringLiteral("草稿"));
    model.closeSheet();

    // Set before signing in: the test makes no load call of its own, so it is the sign-in that
    // makes the page fetch this list.
    serve({group(QStringLiteral("b1"), QStringLiteral("乙的分组"), QStringLiteral("p"))});
    LoginSteps::signIn(QStringLiteral("token-b"));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return names(model.groups()) == QStringList{QStringLiteral("乙的分组")}; }));
    // The new list was asked for with the new login's token, not with the one left over from
    // before.
    EXPECT_EQ(server().requests(kList).last().header("Authorization"), QByteArray("Bearer token-b"));
}

TEST_F(TextCorrectionViewModelTest, RepliesForALoginThatIsGoneChangeNothing)
{
    // The same two checks run for each kind of login change, with a new model every time.
    for (const LoginSteps::LoginChange& change : LoginSteps::kLoginChanges) {
        SCOPED_TRACE(change.name);
        LoginSteps::signIn(QStringLiteral("token-a"), false);
        TextCorrectionViewModel model(m_workspace);
        // The log grows across the rounds. Searching from here on keeps a line of an earlier round
        // from passing for one of this round.
        const qsizetype logStart = log().size();
        const auto logged = [&](const QString& line) { return log().mid(logStart).contains(line); };
        // Sends a request, waits until the server has it and then changes the login, so the reply
        // belongs to a login that is gone.
        const auto signOutWhileAnswering = [&](const std::function<void()>& request) {
            // Without this an earlier request would end the wait at once, and the login could
            // change before the new request was sent.
            server().clearRequests();
            request();
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !server().requests().isEmpty(); }));
            change.happen();
        };

        FakeApiServer::Reply late = FakeApiServer::json(list({group(QStringLiteral("a1"), QStringLiteral("甲的分组"), QStringLiteral("p"))}));
        late.fault = FakeApiServer::Fault::Delay;
        // Has to outlast the wait for the request and the login change that follows it.
        late.delay = 300ms;
        server().setReply("GET", kList, late);
        signOutWhileAnswering([&] { model.loadData(); });
        // A dropped reply still has to end the loading state, or the page would go on waiting.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isLoading(); }));
        EXPECT_TRUE(model.groups().isEmpty());
        EXPECT_TRUE(logged(QStringLiteral("[TextCorrection] 登录已变更，丢弃上一个登录的分组")));

        // Signs in again, since the change above ended the login and the deletion needs one to go
        // out.
        LoginSteps::signIn(QStringLiteral("token-a"), false);
        // Under an unchanged login this refusal would show its message on the page, which is what
        // the last check rules out.
        FakeApiServer::Reply refused = FakeApiServer::json(R"({"code":9,"msg":"不能删"})");
        refused.fault = FakeApiServer::Fault::Delay;
        refused.delay = 300ms;
        server().setReply("DELETE", kGroups + QStringLiteral("/a1"), refused);
        // Passes the group itself: the model's list is empty here, and deleteGroupWithId() would
        // find nothing to delete.
        signOutWhileAnswering([&] { model.deleteGroup(TextCorrectionGroup{.id = QStringLiteral("a1")}); });
        // The line comes after the page would have shown the error.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return logged(QStringLiteral("[TextCorrection] 删除分组失败: ")); }));
        EXPECT_FALSE(model.errorMessage());
    }
}
