// The hot-word and text-correction pages with fake view models: what they show and what they ask
// of their models.
#include "support/TestEnvironment.h"
#include "support/pages/PageHarness.h"
#include "ui/mainwindow/MenuItem.h"

#include <QAbstractListModel>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// The properties are bound with MEMBER, so a write through the property system stores the value
// and emits changed() when it differs, while a plain C++ assignment to the field emits nothing.
// The tests therefore assign fields before the page loads and use setProperty afterwards.
class FakeHotWordsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString newHotWord MEMBER newHotWord NOTIFY changed)
    Q_PROPERTY(int newHotWordWeightIndex MEMBER newHotWordWeightIndex NOTIFY changed)
    Q_PROPERTY(QStringList weightLabels MEMBER weightLabels CONSTANT)
    Q_PROPERTY(QVariantList hotWords MEMBER hotWords NOTIFY changed)
    Q_PROPERTY(QString listSubtitle MEMBER listSubtitle NOTIFY changed)
    Q_PROPERTY(bool canAdd MEMBER canAdd NOTIFY changed)
    Q_PROPERTY(bool isEditing MEMBER isEditing NOTIFY changed)
    Q_PROPERTY(bool showAlert MEMBER showAlert NOTIFY changed)
    Q_PROPERTY(QString alertMessage MEMBER alertMessage NOTIFY changed)

public:
    // The invokables record the call and change no other state. A test that needs the effect, such
    // as edit mode after toggleEditing, sets the property itself.
    Q_INVOKABLE void loadHotWords() { calls << "load"; }
    Q_INVOKABLE void addHotWord() { calls << "add"; }
    Q_INVOKABLE void deleteHotWord(const QString& id) { calls << "delete:" + id; }
    Q_INVOKABLE void toggleEditing() { calls << "toggleEditing"; }
    Q_INVOKABLE void dismissAlert() { calls << "dismissAlert"; }

    QString newHotWord;
    // An index into weightLabels: 1 is "中", which the weight picker must show before anything is
    // chosen.
    int newHotWordWeightIndex = 1;
    // Declared CONSTANT, so the page gets no signal for a later change; the labels have to be in
    // place before it loads.
    QStringList weightLabels{"低", "中", "高"};
    QVariantList hotWords;
    QString listSubtitle = "0/50 个热词";
    // Not derived from newHotWord: typing a word leaves the add button disabled until a test sets
    // this property.
    bool canAdd = false;
    bool isEditing = false;
    bool showAlert = false;
    QString alertMessage;
    // Calls in the order they came, with arguments after a colon, so a test can compare the last
    // one or the whole sequence.
    QStringList calls;

Q_SIGNALS:
    void changed();
};

// A flat list model behind the app picker. Filling rows sends no model signals, so a view that is
// already attached would not notice; the rows have to be set before the picker opens.
class FakeAppPicker : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString searchText MEMBER searchText NOTIFY changed)

public:
    struct Row {
        QString bundleID;
        QString appName;
        bool isSelected = false;
        // With the two defaults, {"org.kde.kmail2", "KMail"} is enough for a row that is shown and
        // not selected.
        bool showsRow = true;
    };

    // A valid parent means a question about the children of a row, and a flat list has none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // at() does no fallback for an index out of range, so callers must stay below rowCount().
        const Row& row = rows.at(index.row());
        switch (role) {
        case Qt::UserRole + 1: return row.bundleID;
        case Qt::UserRole + 2: return row.appName;
        // Gives rows distinct process numbers: row 0 has 100, row 2 has 102.
        case Qt::UserRole + 3: return index.row() + 100;
        case Qt::UserRole + 4: return row.isSelected;
        case Qt::UserRole + 5: return QString();
        // Serves Qt::UserRole + 6, showsRow, and also answers roles that roleNames() does not
        // list.
        default: return row.showsRow;
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        // These names are how QML delegates reach the roles. The numbers have to stay in step with
        // the switch in data().
        return {{Qt::UserRole + 1, "bundleID"}, {Qt::UserRole + 2, "appName"}, {Qt::UserRole + 3, "processIdentifier"},
                {Qt::UserRole + 4, "isSelected"}, {Qt::UserRole + 5, "iconSource"}, {Qt::UserRole + 6, "showsRow"}};
    }
    // Leaves isSelected as it was; the id and name are joined with "|" so that one string proves
    // both arguments.
    Q_INVOKABLE void toggleApp(const QString& bundleID, const QString& appName) { calls << "toggle:" + bundleID + "|" + appName; }

    QList<Row> rows;
    QString searchText;
    QStringList calls;

Q_SIGNALS:
    void changed();
};

// Serves as both the creation sheet and the editing sheet. Nothing is computed here: canSave,
// saveHint and errorMessage hold what the test puts in them, so the page's reaction to each can be
// tried on its own.
class FakeGroupSheet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool editsGroup MEMBER editsGroup CONSTANT)
    Q_PROPERTY(QString groupName MEMBER groupName NOTIFY changed)
    Q_PROPERTY(QString prompt MEMBER prompt NOTIFY changed)
    Q_PROPERTY(QVariantList apps MEMBER apps NOTIFY changed)
    Q_PROPERTY(bool canSave MEMBER canSave NOTIFY changed)
    Q_PROPERTY(QString saveHint MEMBER saveHint NOTIFY changed)
    Q_PROPERTY(QString errorMessage MEMBER errorMessage NOTIFY changed)
    Q_PROPERTY(QObject* appPicker MEMBER appPicker NOTIFY changed)

public:
    // editsGroup is a CONSTANT property, so it has to be settled at construction, before the page
    // can read it.
    explicit FakeGroupSheet(bool edits) : editsGroup(edits) {}

    Q_INVOKABLE void save() { calls << "save"; }
    Q_INVOKABLE void removeApp(const QString& appID) { calls << "remove:" + appID; }
    Q_INVOKABLE void openAppPicker()
    {
        calls << "openPicker";
        // Goes through setProperty instead of assigning the field, because the page learns of the
        // picker from changed().
        setProperty("appPicker", QVariant::fromValue<QObject*>(&picker));
    }
    Q_INVOKABLE void closeAppPicker()
    {
        calls << "closePicker";
        // The explicit QObject* makes this a null object pointer; a bare nullptr would give the
        // variant a different type from the property's.
        setProperty("appPicker", QVariant::fromValue<QObject*>(nullptr));
    }

    bool editsGroup;
    QString groupName;
    QString prompt;
    QVariantList apps;
    bool canSave = false;
    QString saveHint = QStringLiteral("请填写分组名称");
    QString errorMessage;
    // Points at the picker member below or is null, and owns nothing.
    QObject* appPicker = nullptr;
    // Exists as long as the sheet does, so a test can fill its rows before openAppPicker()
    // publishes it.
    FakeAppPicker picker;
    QStringList calls;

Q_SIGNALS:
    void changed();
    // Emitted by the test in place of a finished save. The sheet does not close itself: the page
    // has to answer by calling closeSheet() on the page's model.
    void dismissRequested();
};

// The model of the groups page, which also hands out the sheets. A sheet is open while groupSheet
// is not null, and the page follows that property.
class FakeTextCorrectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList groups MEMBER groups NOTIFY changed)
    Q_PROPERTY(bool isEnabled MEMBER isEnabled NOTIFY changed)
    Q_PROPERTY(QObject* groupSheet MEMBER groupSheet NOTIFY changed)

public:
    Q_INVOKABLE void loadData() { calls << "load"; }
    // Records the argument but leaves isEnabled alone, so a test that finds isEnabled changed
    // knows the page wrote the property itself.
    Q_INVOKABLE void toggleFeature(bool enabled) { calls << QStringLiteral("toggle:%1").arg(enabled ? "true" : "false"); }
    Q_INVOKABLE void deleteGroupWithId(const QString& id) { calls << "delete:" + id; }
    Q_INVOKABLE void openCreateSheet() { calls << "create"; open(std::make_unique<FakeGroupSheet>(false)); }
    Q_INVOKABLE void openEditSheet(const QString& id)
    {
        calls << "edit:" + id;
        auto sheet = std::make_unique<FakeGroupSheet>(true);
        // An unknown id gives an empty map, and with it empty strings and an empty app list rather
        // than a failure.
        const QVariantMap group = find(id);
        sheet->groupName = group.value("name").toString();
        sheet->prompt = group.value("prompt").toString();
        sheet->apps = group.value("apps").toList();
        // An existing group starts out complete, so its save button is enabled at once, unlike
        // that of a creation sheet.
        sheet->canSave = true;
        open(std::move(sheet));
    }
    Q_INVOKABLE void closeSheet()
    {
        calls << "closeSheet";
        // Clears only the property. The sheet object stays in sheets, so pointers that a test or a
        // closing view still holds remain valid.
        setProperty("groupSheet", QVariant::fromValue<QObject*>(nullptr));
    }

    // The unchecked cast relies on open() and closeSheet() being what sets groupSheet: it is then
    // a FakeGroupSheet or null, and null stays null.
    FakeGroupSheet* sheet() const { return static_cast<FakeGroupSheet*>(groupSheet); }

    QVariantList groups;
    bool isEnabled = false;
    QObject* groupSheet = nullptr;
    // Growing the vector moves the unique_ptrs and not the sheets, so the raw pointers handed out
    // survive later openings.
    std::vector<std::unique_ptr<FakeGroupSheet>> sheets; // kept for the test to look at
    QStringList calls;

Q_SIGNALS:
    void changed();

private:
    void open(std::unique_ptr<FakeGroupSheet> sheet)
    {
        sheets.push_back(std::move(sheet));
        // The sheet is stored first and its address read back from the vector, since the parameter
        // is empty after the move.
        setProperty("groupSheet", QVariant::fromValue<QObject*>(sheets.back().get()));
    }
    QVariantMap find(const QString& id) const
    {
        for (const QVariant& group : groups) {
            if (group.toMap().value("id") == id)
                return group.toMap();
        }
        return {};
    }
};

// Builds an app entry with the keys that the page reads in a group's detail and in the sheet's
// chosen apps.
QVariantMap appRow(const QString& id, const QString& name)
{
    return {{"appID", id}, {"appName", name}};
}

// The label and the count text follow from the arguments: a preset with two apps gets "系统预设" and
// "2 个应用", a custom group without apps "自定义" and "0 个应用".
QVariantMap groupRow(const QString& id, const QString& name, bool preset, const QVariantList& apps)
{
    return {{"id", id}, {"name", name}, {"prompt", "把口语改成书面语"}, {"isPreset", preset},
            {"typeLabel", preset ? "系统预设" : "自定义"}, {"appCountText", QStringLiteral("%1 个应用").arg(apps.size())},
            {"apps", apps}};
}

// Taking a QObject* makes the variant hold that type whichever fake is passed.
QVariant object(QObject* o)
{
    return QVariant::fromValue(o);
}

// The stack's depth once a push or pop has finished moving.
int depth(PageHarness& page)
{
    QQuickItem* stack = page.item("navigationStack");
    // A stack in transition already reports its new depth. The -1 matches no expected depth, so a
    // settleUntil() on 1 or 2 holds out until the movement is over.
    return stack->property("busy").toBool() ? -1 : stack->property("depth").toInt();
}

// Starts from one preset group with two apps and one custom group without apps. The page is
// declared after the model and so destroyed before it, while the objects its bindings refer to
// still exist.
class TextCorrectionPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some names contain markup, so a label that interpreted it would show a text other than
        // the one expected.
        model.groups = {groupRow("g1", "系统润色", true, {appRow("org.kde.kate", "Kate"), appRow("org.gnome.gedit", "<b>Gedit</b>")}),
                        groupRow("g2", "<i>自定义</i>", false, {})};
    }

    // A separate step from SetUp(), so that a test can still change the model before the page
    // reads it.
    void load()
    {
        ASSERT_TRUE(page.load("TextCorrectionView.qml", {{"viewModel", object(&model)}}));
        page.settle();
    }

    void openGroup(int row)
    {
        // value() gives null for a row that does not exist, which the assertion catches before the
        // signal is invoked.
        QQuickItem* item = page.items("groupRow").value(row);
        ASSERT_TRUE(item);
        QMetaObject::invokeMethod(item, "clicked");
        // Waits both for the push to end and for exactly one detail item, so lookups by name that
        // follow find the detail of this group.
        ASSERT_TRUE(page.settleUntil([&] { return depth(page) == 2 && page.items("groupDetail").size() == 1; }));
    }

    FakeTextCorrectionModel model;
    PageHarness page{QSize(900, 760)};
};

} // namespace

TEST(HotWordsPage, EmptyListShowsTheEmptyStateAndTheEditButton)
{
    FakeHotWordsModel model;
    PageHarness page;
    ASSERT_TRUE(page.load("HotWordsView.qml", {{"viewModel", object(&model)}}));
    // Loading the page must ask for the words exactly once, and for nothing else.
    EXPECT_EQ(model.calls, QStringList{"load"});
    EXPECT_EQ(page.text("pageTitle"), "热词");
    EXPECT_EQ(page.text("pageSubtitle"), "添加常用词，提升识别准确率");
    EXPECT_EQ(page.visibleTexts("sectionTitle"), (QStringList{"添加热词", "热词列表"}));
    EXPECT_EQ(page.visibleTexts("sectionSubtitle"), (QStringList{"提交后约 1 小时生效", "0/50 个热词"}));
    EXPECT_EQ(page.item("hotWordField")->property("placeholderText").toString(), "请输入热词");
    EXPECT_FALSE(page.isEnabled("addButton"));
    EXPECT_EQ(page.item("weightPicker")->property("currentText").toString(), "中");
    EXPECT_TRUE(page.isVisible("emptyState"));
    EXPECT_EQ(page.text("emptyTitle"), "暂无热词，请添加");
    EXPECT_EQ(page.text("emptyHint"), "添加热词可以提高语音识别的准确率");
    EXPECT_FALSE(page.isVisible("hotWordList"));
    EXPECT_TRUE(page.isVisible("editButton"));
    EXPECT_EQ(page.text("editButton"), "编辑");
    page.screenshot("hot-words-empty");

    // The field writes what is typed; a weight chosen goes to the model.
    QQuickItem* field = page.item("hotWordField");
    field->setProperty("text", "识别");
    // Setting text from C++ does not emit textEdited, which Qt Quick keeps for edits by the user,
    // so the signal is invoked by hand to stand for typing.
    QMetaObject::invokeMethod(field, "textEdited");
    EXPECT_EQ(model.newHotWord, "识别");
    // Index 2 is "高"; the model starts at 1, so the value checked next can only come from this
    // signal.
    QMetaObject::invokeMethod(page.item("weightPicker"), "activated", Q_ARG(int, 2));
    EXPECT_EQ(model.newHotWordWeightIndex, 2);
    // Needed before the click: the button was disabled until now.
    model.setProperty("canAdd", true);
    page.click("addButton");
    EXPECT_EQ(model.calls.last(), "add");
}

TEST(HotWordsPage, RowsEditModeAndTheAlert)
{
    FakeHotWordsModel model;
    // The ids differ from the row positions, so a deletion shows whether the page passes the id.
    model.hotWords = {QVariantMap{{"id", "{1}"}, {"text", "语音识别"}, {"weightLabel", "高"}},
                      QVariantMap{{"id", "{2}"}, {"text", "<b>粗体</b>"}, {"weightLabel", "中"}}};
    model.listSubtitle = "2/50 个热词";
    PageHarness page;
    ASSERT_TRUE(page.load("HotWordsView.qml", {{"viewModel", object(&model)}}));
    EXPECT_FALSE(page.isVisible("emptyState"));
    EXPECT_EQ(page.visibleTexts("hotWordText"), (QStringList{"语音识别", "<b>粗体</b>"}));
    EXPECT_EQ(page.items("hotWordText").value(1)->property("textFormat").toInt(), 0); // Text.PlainText
    QStringList badges;
    for (QQuickItem* badge : page.items("weightBadge"))
        badges.append(badge->property("title").toString());
    EXPECT_EQ(badges, (QStringList{"高", "中"}));
    // Outside edit mode no delete button may be visible, whether or not the items have been
    // created.
    EXPECT_TRUE(page.visibleTexts("deleteButton").isEmpty());
    page.screenshot("hot-words-list");

    page.click("editButton");
    EXPECT_EQ(model.calls.last(), "toggleEditing");
    // The click merely recorded "toggleEditing"; this change is what puts the page into edit mode.
    model.setProperty("isEditing", true);
    ASSERT_TRUE(page.settleUntil([&] { return page.items("deleteButton").value(1)->isVisible(); }));
    EXPECT_EQ(page.text("editButton"), "完成");
    // The second button must pass the second word's id, "{2}".
    QMetaObject::invokeMethod(page.items("deleteButton").value(1), "clicked");
    EXPECT_EQ(model.calls.last(), "delete:{2}");
    page.screenshot("hot-words-editing");

    // The message is set before the flag, so the alert already has its text when it opens.
    model.setProperty("alertMessage", "添加失败: 已达到最大热词数量限制");
    model.setProperty("showAlert", true);
    page.settle();
    EXPECT_EQ(page.text("alertTitle"), "提示");
    EXPECT_EQ(page.text("alertMessage"), "添加失败: 已达到最大热词数量限制");
    EXPECT_EQ(page.text("alertOkButton"), "确定");
    page.screenshot("hot-words-alert");
    page.click("alertOkButton");
    EXPECT_EQ(model.calls.last(), "dismissAlert");
}

TEST_F(TextCorrectionPageTest, WithoutGroupsTheSwitchAndTheHeaderAreShown)
{
    // A plain assignment is enough here, because the page is not loaded yet.
    model.groups.clear();
    load();
    EXPECT_EQ(model.calls, QStringList{"load"});
    EXPECT_EQ(page.visibleTexts("pageTitle"), QStringList{"智能优化"});
    EXPECT_TRUE(page.isVisible("featureSwitch"));
    EXPECT_FALSE(page.item("featureSwitch")->property("checked").toBool());
    EXPECT_TRUE(page.isVisible("createGroupButton"));
    EXPECT_FALSE(page.isVisible("groupList"));
    EXPECT_TRUE(page.items("groupRow").isEmpty());
    page.screenshot("text-correction-empty");

    page.click("featureSwitch");
    EXPECT_EQ(model.calls.last(), "toggle:true");
    // toggleFeature() does not touch this field, so the page must have written it besides making
    // the call.
    EXPECT_TRUE(model.isEnabled);
}

TEST_F(TextCorrectionPageTest, TheListAndEachGroupsDetail)
{
    load();
    EXPECT_EQ(page.visibleTexts("groupName"), (QStringList{"系统润色", "<i>自定义</i>"}));
    EXPECT_EQ(page.visibleTexts("groupAppCount"), (QStringList{"2 个应用", "0 个应用"}));
    page.screenshot("text-correction-list");

    openGroup(0);
    // The list's title can still be among the visible ones; the detail's comes last.
    EXPECT_EQ(page.visibleTexts("pageTitle").last(), "系统润色");
    EXPECT_EQ(page.text("detailType"), "系统预设");
    // A preset group can be edited but not deleted; the custom group further down allows deletion.
    EXPECT_FALSE(page.isEnabled("deleteGroupButton"));
    EXPECT_TRUE(page.isEnabled("editGroupButton"));
    EXPECT_EQ(page.visibleTexts("detailAppName"), (QStringList{"Kate", "<b>Gedit</b>"}));
    EXPECT_EQ(page.visibleTexts("detailAppId"), (QStringList{"org.kde.kate", "org.gnome.gedit"}));
    EXPECT_FALSE(page.isVisible("noApps"));
    EXPECT_EQ(page.text("detailPrompt"), "把口语改成书面语");
    page.screenshot("text-correction-preset");

    page.click("backButton");
    ASSERT_TRUE(page.settleUntil([&] { return depth(page) == 1; }));
    EXPECT_EQ(model.calls.count("load"), 2); // the list came on screen again
    openGroup(1);
    EXPECT_EQ(page.text("detailType"), "自定义");
    EXPECT_TRUE(page.isEnabled("deleteGroupButton"));
    EXPECT_TRUE(page.isVisible("noApps"));
    EXPECT_EQ(page.text("noApps"), "暂无应用");
    page.screenshot("text-correction-custom");
}

TEST_F(TextCorrectionPageTest, ConfirmingADeletionReturnsToTheListBeforeTheReply)
{
    load();
    openGroup(1);
    page.click("deleteGroupButton");
    EXPECT_EQ(page.text("alertTitle"), "删除分组");
    // The group's name appears with its tags as typed, inside the quotes of the question.
    EXPECT_EQ(page.text("alertMessage"), "确定要删除分组 \"<i>自定义</i>\" 吗？此操作无法撤销。");
    page.screenshot("text-correction-delete-alert");
    page.click("cancelDeleteButton");
    // Cancelling must neither ask the model for the deletion nor leave the detail.
    EXPECT_FALSE(model.calls.contains("delete:g2"));
    EXPECT_EQ(depth(page), 2);

    page.click("deleteGroupButton");
    page.click("confirmDeleteButton");
    EXPECT_EQ(model.calls.last(), "delete:g2");
    ASSERT_TRUE(page.settleUntil([&] { return depth(page) == 1; }));
    EXPECT_EQ(page.visibleTexts("groupName").size(), 2); // the list changes only with the model's reload
}

TEST_F(TextCorrectionPageTest, AGroupThatLeavesTheListClosesItsDetail)
{
    load();
    openGroup(0);
    // The new list holds just the second group, so "g1", whose detail is open, is gone and the
    // stack has to return to the list.
    model.setProperty("groups", QVariantList{model.groups.value(1)});
    ASSERT_TRUE(page.settleUntil([&] { return depth(page) == 1; }));
    EXPECT_EQ(page.visibleTexts("groupName"), QStringList{"<i>自定义</i>"});
}

TEST_F(TextCorrectionPageTest, AnotherPageOfTheWindowReturnsToTheList)
{
    load();
    openGroup(0);
    // Choosing another menu item pops the detail, and coming back must not restore it.
    page.root()->setProperty("selectedMenuItem", int(MenuItem::Settings));
    ASSERT_TRUE(page.settleUntil([&] { return depth(page) == 1; }));
    page.root()->setProperty("selectedMenuItem", int(MenuItem::TextCorrection));
    page.settle();
    EXPECT_EQ(depth(page), 1);
}

TEST_F(TextCorrectionPageTest, TheEditingSheetShowsTheGroupAndReloadsHoweverItCloses)
{
    load();
    openGroup(0);
    page.click("editGroupButton");
    EXPECT_EQ(model.calls.last(), "edit:g1");
    ASSERT_TRUE(page.settleUntil([&] { return page.items("sheetTitle").size() == 1; }));
    EXPECT_EQ(page.text("sheetTitle"), "编辑分组");
    EXPECT_EQ(page.text("groupNameField"), "系统润色");
    EXPECT_EQ(page.text("promptEditor"), "把口语改成书面语");
    EXPECT_EQ(page.visibleTexts("chosenAppName"), (QStringList{"Kate", "<b>Gedit</b>"}));
    EXPECT_TRUE(page.isEnabled("saveButton"));
    page.screenshot("edit-group-sheet");

    // Cleared so that the comparison below covers the closing alone.
    model.calls.clear();
    page.click("cancelButton");
    ASSERT_TRUE(page.settleUntil([&] { return page.items("sheetTitle").isEmpty(); }));
    // Cancelling an edit closes the sheet and then reloads, in that order; the creation sheet
    // closes without the load.
    EXPECT_EQ(model.calls, (QStringList{"closeSheet", "load"}));
    // The sheet lies over the detail and is no entry of the stack, so the depth stays at 2.
    EXPECT_EQ(depth(page), 2);
}

TEST_F(TextCorrectionPageTest, TheCreationSheetAndThePicker)
{
    load();
    page.click("createGroupButton");
    EXPECT_EQ(model.calls.last(), "create");
    ASSERT_TRUE(page.settleUntil([&] { return page.items("sheetTitle").size() == 1; }));
    // Safe to keep for the rest of the test, because the model holds on to the sheet after closing
    // it.
    FakeGroupSheet* sheet = model.sheet();
    EXPECT_EQ(page.text("sheetTitle"), "新建分组");
    EXPECT_EQ(page.item("groupNameField")->property("placeholderText").toString(), "请输入分组名称");
    EXPECT_FALSE(page.isEnabled("saveButton"));
    EXPECT_EQ(page.visibleTexts("saveHint"), QStringList{"请填写分组名称"}) << "the sheet says why it cannot save";
    EXPECT_FALSE(page.isVisible("chosenApps"));
    EXPECT_FALSE(page.isVisible("sheetError"));
    page.screenshot("create-group-sheet");
    sheet->setProperty("saveHint", "请至少选择一个应用");
    page.settle();
    EXPECT_EQ(page.visibleTexts("saveHint"), QStringList{"请至少选择一个应用"});

    QQuickItem* name = page.item("groupNameField");
    name->setProperty("text", "<b>邮件</b>");
    QMetaObject::invokeMethod(name, "textEdited");
    EXPECT_EQ(sheet->groupName, "<b>邮件</b>");
    // Unlike the name field, the prompt editor passes its text on without a textEdited signal.
    page.item("promptEditor")->setProperty("text", "正式一点");
    EXPECT_EQ(sheet->prompt, "正式一点");
    sheet->setProperty("apps", QVariantList{appRow("org.kde.kmail2", "KMail"), appRow("org.kde.kate", "Kate")});
    sheet->setProperty("canSave", true);
    // An empty hint hides the label altogether.
    sheet->setProperty("saveHint", QString());
    // The message carries a link tag, to show that server text is displayed as it is; text format
    // 0 below is Text.PlainText.
    sheet->setProperty("errorMessage", "服务器错误(409): <a href=\"x\">重名</a>");
    page.settle();
    EXPECT_FALSE(page.isVisible("saveHint"));
    EXPECT_EQ(page.visibleTexts("chosenAppName"), (QStringList{"KMail", "Kate"}));
    EXPECT_EQ(page.visibleTexts("chosenAppId"), (QStringList{"org.kde.kmail2", "org.kde.kate"}));
    EXPECT_EQ(page.text("sheetError"), "服务器错误(409): <a href=\"x\">重名</a>");
    EXPECT_EQ(page.item("sheetError")->property("textFormat").toInt(), 0);
    page.click("saveButton");
    EXPECT_EQ(sheet->calls.last(), "save");
    QMetaObject::invokeMethod(page.items("removeAppButton").value(1), "clicked");
    EXPECT_EQ(sheet->calls.last(), "remove:org.kde.kate");
    page.screenshot("create-group-sheet-filled");

    // Set before the picker opens. The middle row has showsRow false, so it must stay invisible
    // although the model lists it.
    sheet->picker.rows = {{"org.kde.kate", "Kate", true}, {"nameless", "", false, false}, {"org.kde.kmail2", "KMail"}};
    page.click("chooseAppsButton");
    EXPECT_EQ(sheet->calls.last(), "openPicker");
    ASSERT_TRUE(page.settleUntil([&] { return page.items("appSearchField").size() == 1; }));
    EXPECT_EQ(page.item("appSearchField")->property("placeholderText").toString(), "搜索应用名称或窗口类名");
    EXPECT_EQ(page.visibleTexts("appName"), (QStringList{"Kate", "KMail"}));
    EXPECT_EQ(page.visibleTexts("appBundleId"), (QStringList{"org.kde.kate", "org.kde.kmail2"}));
    // The hidden row still has its delegate, so there are three marks for two visible rows, and
    // KMail is found at index 2, not 1.
    EXPECT_EQ(page.items("selectedMark").size(), 3);
    EXPECT_TRUE(page.items("selectedMark").value(0)->isVisible());
    EXPECT_FALSE(page.items("selectedMark").value(2)->isVisible());
    page.screenshot("app-picker-fake");
    QMetaObject::invokeMethod(page.items("appRow").value(2), "clicked");
    EXPECT_EQ(sheet->picker.calls.last(), "toggle:org.kde.kmail2|KMail");
    QQuickItem* search = page.item("appSearchField");
    search->setProperty("text", "KM");
    QMetaObject::invokeMethod(search, "textEdited");
    EXPECT_EQ(sheet->picker.searchText, "KM");
    // The done button asks the sheet to close the picker; the search field disappears once
    // appPicker is null.
    page.click("pickerDoneButton");
    ASSERT_TRUE(page.settleUntil([&] { return page.items("appSearchField").isEmpty(); }));
    EXPECT_EQ(sheet->calls.last(), "closePicker");

    // The model's dismissal closes the sheet; closing a creation sheet only drops it.
    model.calls.clear();
    Q_EMIT sheet->dismissRequested();
    ASSERT_TRUE(page.settleUntil([&] { return page.items("sheetTitle").isEmpty(); }));
    EXPECT_EQ(model.calls, QStringList{"closeSheet"});
}

#include "EditorPagesTest.moc"
