// The hot-word and text-correction pages with their real view models against the fake server:
// what a user's steps send, and what the pages show afterwards.
#include "textCorrection/GroupReplies.h"
#include "support/ApiTestFixture.h"
#include "support/FakeWorkspace.h"
#include "support/pages/PageHarness.h"
#include "ui/pages/hotWords/HotWordsViewModel.h"
#include "ui/pages/textCorrection/TextCorrectionViewModel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <string_view>

using namespace GroupReplies;

namespace {

// Text entered in a field as the user's edit.
void enter(PageHarness& page, const QString& objectName, const QString& text)
{
    QQuickItem* field = page.item(objectName);
    field->setProperty("text", text);
    // Setting the property from code does not emit textEdited, which Qt Quick keeps for the user's
    // own edits, so the signal is raised by hand for handlers that listen to it.
    QMetaObject::invokeMethod(field, "textEdited");
}

void clickNth(PageHarness& page, const QString& objectName, int index)
{
    // An index past the end gives null, not a crash. The assertion then leaves this helper alone:
    // the test records a failure but carries on after the call.
    QQuickItem* item = page.items(objectName).value(index);
    ASSERT_TRUE(item) << objectName.toStdString() << " " << index;
    // Emits the signal directly, so the row need not be scrolled into view; whether a pointer
    // could reach it is not tested.
    QMetaObject::invokeMethod(item, "clicked");
    page.settle();
}

using EditorFlowsTest = ApiTestFixture;

} // namespace

TEST_F(EditorFlowsTest, AddingAndDeletingHotWordsOnThePage)
{
    const QString list = QStringLiteral("qasr/hotwordlist");
    const QString word = QStringLiteral("qasr/hotword");
    // The reply has to be in place before the page is loaded, because loading it sends the first
    // list request.
    server().setReply("GET", list, FakeApiServer::json(R"({"code":0,"data":[]})"));
    // Built in the order of dependence, manager, model, page, so they are destroyed the other way
    // round and none refers to an object that is gone.
    HotWordManager manager;
    HotWordsViewModel model(manager);
    PageHarness page(QSize(900, 760)); // goes before the model
    ASSERT_TRUE(page.load("HotWordsView.qml", {{"viewModel", QVariant::fromValue<QObject*>(&model)}}));
    ASSERT_TRUE(page.settleUntil([&] { return server().requests(list).size() == 1; }));
    EXPECT_TRUE(page.isVisible("emptyState"));

    // Typed keys beyond the tenth character are dropped from the field.
    page.click("hotWordField");
    // Real key events, so that the field's own limit is at work: of the 14 characters, "Vorlin
    // hot" (6 + 1 + 3) stays.
    for (const char key : std::string_view("Vorlin hotword"))
        QTest::keyClick(page.window(), key);
    page.settle();
    EXPECT_EQ(page.text("hotWordField"), "Vorlin hot");
    // Raises the picker's signal with index 2, which the request below shows to be weight 100.
    QMetaObject::invokeMethod(page.item("weightPicker"), "activated", Q_ARG(int, 2));

    server().setReply("POST", word, FakeApiServer::json(R"({"code":0,"data":true})"));
    // Both replies are changed before Return is pressed, so a list request following the POST
    // already finds the new word.
    server().setReply("GET", list, FakeApiServer::json(R"({"code":0,"data":[{"text":"Vorlin hot","weight":100}]})"));
    QTest::keyClick(page.window(), Qt::Key_Return); // Return adds, as the button does
    ASSERT_TRUE(page.settleUntil([&] { return page.visibleTexts("hotWordText") == QStringList{"Vorlin hot"}; }));
    EXPECT_EQ(server().requests(word).value(0).body, QByteArray(R"({"text":"Vorlin hot","weight":100})"));
    EXPECT_EQ(page.text("hotWordField"), "");
    // The field and the picker are both back at their starting values after a successful add,
    // ready for the next word.
    EXPECT_EQ(page.item("weightPicker")->property("currentText").toString(), "低");
    EXPECT_EQ(page.items("sectionSubtitle").value(1)->property("text").toString(), "1/50 个热词");
    page.screenshot("hot-words-after-add");

    server().setReply("DELETE", word, FakeApiServer::json(R"({"code":0,"data":true})"));
    page.click("editButton");
    ASSERT_TRUE(page.settleUntil([&] { return page.isVisible("deleteButton"); }));
    page.click("deleteButton");
    // The GET reply still contains the word, so the empty state does not come from a fresh list.
    ASSERT_TRUE(page.settleUntil([&] { return page.isVisible("emptyState"); }));
    // Adding and deleting use the same path, so the POST is request 0 and the DELETE is request 1.
    EXPECT_EQ(server().requests(word).value(1).method, QByteArray("DELETE"));
    EXPECT_EQ(server().requests(word).value(1).body, QByteArray(R"({"text":"Vorlin hot","weight":100})"));
}

TEST_F(EditorFlowsTest, CreatingEditingAndDeletingAGroupOnThePage)
{
    FakeWorkspace workspace;
    workspace.running = {
        RunningApplication{.bundleIdentifier = "org.kde.kmail2", .localizedName = "KMail", .processIdentifier = 11},
        RunningApplication{.bundleIdentifier = "firefox", .localizedName = "Firefox", .processIdentifier = 12},
        RunningApplication{.bundleIdentifier = "org.kde.kate", .localizedName = "Kate", .processIdentifier = 13},
    };
    // Counts list requests since the start; the steps below expect 1 after loading, 2 after the
    // create, 4 after the edit and 6 after the delete.
    const auto loads = [&] { return server().requests(kList).size(); };
    server().setReply("GET", kList, FakeApiServer::json(list({})));
    TextCorrectionViewModel model(workspace);
    PageHarness page(QSize(900, 760)); // goes before the model
    ASSERT_TRUE(page.load("TextCorrectionView.qml", {{"viewModel", QVariant::fromValue<QObject*>(&model)}}));
    // A counted request may still be unanswered, so the wait also covers the model's loading flag.
    ASSERT_TRUE(page.settleUntil([&] { return loads() == 1 && !model.isLoading(); }));

    // Create, with two applications chosen in the picker.
    page.click("createGroupButton");
    ASSERT_TRUE(page.settleUntil([&] { return page.items("sheetTitle").size() == 1; }));
    enter(page, "groupNameField", "邮件");
    page.item("promptEditor")->setProperty("text", "请用正式的书面语");
    page.click("chooseAppsButton");
    ASSERT_TRUE(page.settleUntil([&] { return page.visibleTexts("appName").size() == 3; }));
    // Sorted by name with capitals before small letters: "KMail" precedes "Kate" because M comes
    // before a in character order.
    EXPECT_EQ(page.visibleTexts("appName"), (QStringList{"Firefox", "KMail", "Kate"}));
    // Row 2 is Kate and row 1 is KMail. They are clicked in that order to show below that the
    // chosen list keeps the order of choosing, not the picker's.
    clickNth(page, "appRow", 2);
    clickNth(page, "appRow", 1);
    page.screenshot("app-picker-two-chosen");
    page.click("pickerDoneButton");
    ASSERT_TRUE(page.settleUntil([&] { return page.visibleTexts("chosenAppName") == QStringList({"Kate", "KMail"}); }));

    // The slash and the space make the id one that breaks a path unless it is escaped.
    const QString id = QStringLiteral("g/1 x");
    server().setReply("POST", kGroups, FakeApiServer::json(verdict(true)));
    // Set before saving, since the page's list after the save comes from the reload.
    server().setReply("GET", kList,
                      FakeApiServer::json(list({group(id, "邮件", "请用正式的书面语",
                                                      {app("org.kde.kate", "Kate"), app("org.kde.kmail2", "KMail")})})));
    page.click("saveButton");
    ASSERT_TRUE(page.settleUntil([&] { return page.visibleTexts("groupName") == QStringList{"邮件"}; }));
    EXPECT_TRUE(page.items("sheetTitle").isEmpty());
    EXPECT_EQ(loads(), 2);
    const QJsonArray apps{app("org.kde.kate", "Kate"), app("org.kde.kmail2", "KMail")};
    // Compared as JSON, so the order of keys does not matter, but the order of apps does. The
    // create carries os_type; the edit's body further down does not.
    EXPECT_EQ(server().requests(kGroups).value(0).json(),
              QJsonObject({{"name", "邮件"}, {"prompt", "请用正式的书面语"}, {"os_type", "macos"}, {"apps", apps}}));
    EXPECT_EQ(page.visibleTexts("groupAppCount"), QStringList{"2 个应用"});

    // Edit it: the id travels as one escaped path segment; the sheet and the page each reload.
    clickNth(page, "groupRow", 0);
    // The stack is busy while it slides to the new page, so the test waits for that to end before
    // it clicks there.
    ASSERT_TRUE(page.settleUntil([&] {
        return page.items("groupDetail").size() == 1 && !page.item("navigationStack")->property("busy").toBool();
    }));
    page.click("editGroupButton");
    ASSERT_TRUE(page.settleUntil([&] { return page.items("sheetTitle").size() == 1; }));
    EXPECT_EQ(page.text("groupNameField"), "邮件");
    enter(page, "groupNameField", "工作邮件");
    // Index 1 is KMail, second in the group, which leaves Kate alone in the request.
    clickNth(page, "removeAppButton", 1);
    const QString path = kGroups + QStringLiteral("/g%2F1%20x");
    server().setReply("PUT", path, FakeApiServer::json(verdict(true)));
    server().setReply("GET", kList,
                      FakeApiServer::json(list({group(id, "工作邮件", "请用正式的书面语", {app("org.kde.kate", "Kate")})})));
    page.click("saveButton");
    // The wait for both reloads, 2 + 2 = 4, keeps a late one from being counted in the delete
    // step.
    ASSERT_TRUE(page.settleUntil([&] { return loads() == 4 && !model.isLoading(); }));
    EXPECT_TRUE(page.items("sheetTitle").isEmpty());
    // Checks the bytes as sent: in a decoded path the escaped slash would look like a separator,
    // and the mistake would not show.
    EXPECT_EQ(server().requests(path).value(0).rawPath, server().baseUrl().path().toUtf8() + "textcorrection/groups/g%2F1%20x");
    EXPECT_EQ(server().requests(path).value(0).json(),
              QJsonObject({{"name", "工作邮件"}, {"prompt", "请用正式的书面语"}, {"apps", QJsonArray{app("org.kde.kate", "Kate")}}}));
    ASSERT_TRUE(page.settleUntil([&] { return page.text("detailName") == "工作邮件"; }));
    EXPECT_EQ(page.visibleTexts("detailAppName"), QStringList{"Kate"});

    // Delete it: back on the list at once, and the reload empties it.
    server().setReply("DELETE", path, FakeApiServer::json(verdict(true)));
    // Emptied before the delete is confirmed, so both of the reloads that follow find no group.
    server().setReply("GET", kList, FakeApiServer::json(list({})));
    page.click("deleteGroupButton");
    page.click("confirmDeleteButton");
    ASSERT_TRUE(page.settleUntil([&] { return loads() == 6 && page.visibleTexts("groupName").isEmpty(); }));
    // The edit's PUT went to the same path, so the delete is the last request there, not the
    // first.
    EXPECT_EQ(server().requests(path).last().method, QByteArray("DELETE"));
    // A depth of 1 means that the detail page has been popped and the list is the only page left.
    EXPECT_EQ(page.item("navigationStack")->property("depth").toInt(), 1);
    page.screenshot("text-correction-after-delete");
}
