/*
 * Tests the sheet that creates or edits a text-correction group: when it may save, what it sends
 * and what happens to it afterwards. The sheet sends its entries through the page's view model,
 * which reloads the group list once the server confirms. Success makes the sheet ask to be closed;
 * a refusal or an error leaves it open with its entries and a message. The fake server's replies
 * must be set before save(), and requests to the list address count the reloads.
 */
#include "ui/pages/textCorrection/GroupEditorViewModel.h"

#include "GroupReplies.h"
#include "support/ApiTestFixture.h"
#include "support/FakeWorkspace.h"
#include "ui/pages/textCorrection/TextCorrectionViewModel.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using namespace GroupReplies;

namespace {

// An app as picked by the user. The apps are told apart by id, so most cases leave the name at its
// default.
TextCorrectionGroupApp chosen(const QString& id, const QString& name = QStringLiteral("App"))
{
    return TextCorrectionGroupApp{.appID = id, .appName = name, .osType = QStringLiteral("macos")};
}

class GroupEditorViewModelTest : public ApiTestFixture {
protected:
    void SetUp() override
    {
        ApiTestFixture::SetUp();
        // A confirmed save makes the page load its list, so that address needs a reply even in
        // tests that do not look at the groups.
        server().setReply("GET", kList, FakeApiServer::json(list({})));
    }

    // Returns the sheet the page holds. The pointer is good until the page closes the sheet, so
    // take a new one after closeSheet().
    GroupEditorViewModel* openCreateSheet()
    {
        m_page.openCreateSheet();
        return m_page.groupSheet();
    }

    // Enters a name, a prompt and one app, the least that makes canSave() true.
    static void fill(GroupEditorViewModel& sheet)
    {
        sheet.setGroupName(QStringLiteral("邮件"));
        sheet.setPrompt(QStringLiteral("正式"));
        sheet.setApps({chosen(QStringLiteral("org.kde.kmail2"))});
    }

    // Opening a sheet loads nothing, so in these tests a count of 1 stands for one reload after a
    // save.
    qsizetype loads() { return server().requests(kList).size(); }

    // Has to stay above the page: members are built in this order, and the page takes the
    // workspace in its constructor.
    FakeWorkspace m_workspace;
    TextCorrectionViewModel m_page{m_workspace};
};

} // namespace

TEST_F(GroupEditorViewModelTest, SavingNeedsANamePromptAndAnAppBlanksCountAndTheHintSaysWhatIsMissing)
{
    // The hint names the first gap in the order name, prompt, app: with all three missing it asks
    // for the name. A single blank counts as an entry, so " " with one app may be saved.
    const struct {
        QString name;
        QString prompt;
        int apps;
        bool enabled;
        QString hint;
    } cases[] = {
        {"", "", 0, false, "请填写分组名称"}, {"", "p", 1, false, "请填写分组名称"},
        {"n", "", 1, false, "请填写提示词"},   {"n", "p", 0, false, "请至少选择一个应用"},
        {" ", " ", 1, true, ""},               {"n", "p", 2, true, ""},
    };
    for (const auto& c : cases) {
        // A fresh sheet per row, so no entry carries over from the row before.
        GroupEditorViewModel sheet(&m_page, std::nullopt, m_workspace);
        sheet.setGroupName(c.name);
        sheet.setPrompt(c.prompt);
        QList<TextCorrectionGroupApp> apps;
        for (int i = 0; i < c.apps; ++i)
            apps.append(chosen(QStringLiteral("app%1").arg(i)));
        sheet.setApps(apps);
        EXPECT_EQ(sheet.canSave(), c.enabled) << c.name.toStdString() << "|" << c.prompt.toStdString() << "|" << c.apps;
        EXPECT_EQ(sheet.saveHint(), c.hint) << c.name.toStdString() << "|" << c.prompt.toStdString() << "|" << c.apps;
    }
    // The hint follows each entry, also while saving stays off.
    GroupEditorViewModel sheet(&m_page, std::nullopt, m_workspace);
    QSignalSpy hints(&sheet, &GroupEditorViewModel::saveHintChanged);
    sheet.setGroupName(QStringLiteral("邮件"));
    sheet.setPrompt(QStringLiteral("正式"));
    // The name moves the hint on to the prompt, and the prompt moves it on to the apps. canSave()
    // is false throughout, so the hint cannot depend on canSaveChanged alone.
    EXPECT_EQ(hints.count(), 2);
    EXPECT_EQ(sheet.saveHint(), QStringLiteral("请至少选择一个应用"));
}

TEST_F(GroupEditorViewModelTest, RemovingAnAppRemovesEveryEntryWithItsId)
{
    // The id "a" appears twice under different names, so a removal by id has to take both entries.
    const TextCorrectionGroup group{.id = QStringLiteral("g1"), .name = QStringLiteral("n"), .prompt = QStringLiteral("p"),
                                    .apps = {chosen("a", "A"), chosen("b", "B"), chosen("a", "A again")}};
    GroupEditorViewModel sheet(&m_page, group, m_workspace);
    EXPECT_TRUE(sheet.editsGroup());
    EXPECT_EQ(sheet.groupName(), QStringLiteral("n"));
    EXPECT_TRUE(sheet.canSave());
    QSignalSpy canSave(&sheet, &GroupEditorViewModel::canSaveChanged);
    sheet.removeApp(QStringLiteral("a"));
    EXPECT_EQ(sheet.apps(), QList<TextCorrectionGroupApp>{chosen("b", "B")});
    sheet.removeApp(QStringLiteral("b"));
    EXPECT_TRUE(sheet.apps().isEmpty());
    EXPECT_FALSE(sheet.canSave());
    // Removing "a" leaves "b" and saving stays possible; the change comes with the last app, hence
    // one signal for two removals.
    EXPECT_EQ(canSave.count(), 1);
}

TEST_F(GroupEditorViewModelTest, TwoPressesSendOneRequestAndSuccessReloadsThenCloses)
{
    // The delay keeps the first request open while save() is called again.
    server().setReply("POST", kGroups, FakeApiServer::Reply{.body = verdict(true), .fault = FakeApiServer::Fault::Delay, .delay = 100ms});
    GroupEditorViewModel* sheet = openCreateSheet();
    fill(*sheet);
    QSignalSpy dismissed(sheet, &GroupEditorViewModel::dismissRequested);
    sheet->save();
    // Off while the request runs, although the entries are complete.
    EXPECT_FALSE(sheet->canSave());
    sheet->save();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dismissed.count() == 1; }));
    EXPECT_EQ(server().requests(kGroups).size(), 1);
    // Waited for separately: the reload is a request of its own and may reach the server after the
    // sheet has asked to close.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return loads() == 1; })) << "the reload runs";
}

TEST_F(GroupEditorViewModelTest, AFalseReplyOrAFailureKeepsTheSheetOpenWithItsEntries)
{
    GroupEditorViewModel* sheet = openCreateSheet();
    fill(*sheet);
    QSignalSpy dismissed(sheet, &GroupEditorViewModel::dismissRequested);
    QSignalSpy errors(sheet, &GroupEditorViewModel::errorMessageChanged);

    // The call itself succeeds here and the server answers no, which leads to a fixed message
    // instead of one from the server.
    server().setReply("POST", kGroups, FakeApiServer::json(verdict(false)));
    sheet->save();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(sheet->errorMessage(), QStringLiteral("创建分组API调用返回失败"));
    EXPECT_TRUE(sheet->canSave()); // enabled again
    EXPECT_EQ(sheet->groupName(), QStringLiteral("邮件"));
    // The number in parentheses goes with the action: 1 for creating, 2 for updating.
    EXPECT_TRUE(log().contains(QStringLiteral("[TextCorrection] 创建分组失败: TextCorrectionViewModel(1): 创建分组API调用返回失败")));

    server().setReply("POST", kGroups, FakeApiServer::json(R"({"code":409,"msg":"重名"})"));
    // This time the reply carries an error code, so the sheet shows the server's own code and
    // message.
    sheet->save();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return errors.count() == 2; }));
    EXPECT_EQ(sheet->errorMessage(), QStringLiteral("服务器错误(409): 重名"));

    // After a failure the text stays, also through a success, until the sheet closes.
    server().setReply("POST", kGroups, FakeApiServer::json(verdict(true)));
    sheet->setGroupName(QStringLiteral("邮件2"));
    sheet->save();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dismissed.count() == 1; }));
    EXPECT_EQ(sheet->errorMessage(), QStringLiteral("服务器错误(409): 重名"));
    // The last of three requests; it carries the name changed after the failures, so the entries
    // are read anew for each save.
    EXPECT_EQ(server().requests(kGroups).last().json().value("name"), QStringLiteral("邮件2"));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return loads() == 1; })); // only after the success

    // Asking to be dismissed does not close the sheet; the page does that, and the next sheet
    // starts empty.
    m_page.closeSheet();
    GroupEditorViewModel* reopened = openCreateSheet();
    EXPECT_TRUE(reopened->groupName().isEmpty());
    EXPECT_TRUE(reopened->prompt().isEmpty());
    EXPECT_TRUE(reopened->apps().isEmpty());
    EXPECT_FALSE(reopened->errorMessage());
}

TEST_F(GroupEditorViewModelTest, ACancelledSheetsSuccessStillReloads)
{
    server().setReply("POST", kGroups, FakeApiServer::Reply{.body = verdict(true), .fault = FakeApiServer::Fault::Delay, .delay = 100ms});
    // QPointer turns null when the sheet is destroyed, which makes the deletion visible below.
    QPointer<GroupEditorViewModel> sheet = openCreateSheet();
    fill(*sheet);
    sheet->save();
    m_page.closeSheet();
    // Carries out deferred deletions now, while the reply is still under way. Otherwise the sheet
    // could outlive the reply and the case would not be tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    EXPECT_FALSE(m_page.groupSheet());
    // The sheet is gone by now, so the reload has to come from the page.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return loads() == 1; }));
}

TEST_F(GroupEditorViewModelTest, AnEditSendsTheEntriesAndAGroupWithoutAnIdSendsNothing)
{
    const TextCorrectionGroup group{.id = QStringLiteral("g 1"), .name = QStringLiteral("n"), .type = QStringLiteral("preset"),
                                    .prompt = QStringLiteral("p"), .apps = {chosen("a")}};
    // The id "g 1" has a blank, which must be encoded as %20 in the path, or this reply would not
    // match.
    server().setReply("PUT", kGroups + QStringLiteral("/g%201"), FakeApiServer::json(verdict(false)));
    GroupEditorViewModel sheet(&m_page, group, m_workspace);
    QSignalSpy errors(&sheet, &GroupEditorViewModel::errorMessageChanged);
    sheet.setPrompt(QStringLiteral("  "));
    sheet.save();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(sheet.errorMessage(), QStringLiteral("更新分组API调用返回失败"));
    EXPECT_TRUE(log().contains(QStringLiteral("[TextCorrection] 更新分组失败: TextCorrectionViewModel(2): 更新分组API调用返回失败")));
    const QJsonObject app{{"app_id", "a"}, {"app_name", "App"}, {"os_type", "macos"}};
    // The whole body is compared: the prompt's two blanks go out untrimmed, and neither the id nor
    // the type is sent.
    EXPECT_EQ(server().requests().value(0).json(), QJsonObject({{"name", "n"}, {"prompt", "  "}, {"apps", QJsonArray{app}}}));

    // Drops the update above, so that the empty list further down speaks for the next sheet alone.
    server().clearRequests();
    TextCorrectionGroup unnamed = group;
    unnamed.id.reset();
    GroupEditorViewModel noId(&m_page, unnamed, m_workspace);
    QSignalSpy dismissed(&noId, &GroupEditorViewModel::dismissRequested);
    noId.save();
    // The sheet has not gone into its saving state, which no reply would have ended.
    EXPECT_TRUE(noId.canSave());
    // A request that must not happen cannot be awaited, so the loop runs for a while to give it
    // the chance to show up.
    TestEnvironment::spin(50ms);
    EXPECT_TRUE(server().requests().isEmpty());
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_FALSE(noId.errorMessage());
}
