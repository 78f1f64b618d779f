// The application picker on the test environment's X server. No window manager runs there, so
// the test sets the root window's _NET_CLIENT_LIST itself, as a window manager would; desktop
// entries come from a temporary XDG data folder only.
#include "ui/pages/textCorrection/AppPickerViewModel.h"

#include "qml/pages/textCorrection/AppIconImageProvider.h"
#include "support/TestEnvironment.h"
#include "support/X11TestWindows.h"
#include "support/pages/PageHarness.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the picker's view model against real X windows and desktop entries. A test writes its
// entries, creates and lists its windows, then builds the picker and calls loadInstalledApps(), so
// both sources must be in place before that call. The picker holds no selection of its own here:
// it reads and writes m_chosen through the two callbacks of chosenApps(), and the tests check that
// list after a toggle. SetUp() and TearDown() swap the XDG variables around each test.
class AppPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a display.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
        ASSERT_TRUE(m_x.connected());
        // The old values are read before they are overwritten, because TearDown() puts them back.
        // A variable that was unset comes back as set but empty, which the XDG base directory
        // rules treat the same way.
        m_dataDirs = qgetenv("XDG_DATA_DIRS");
        m_dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_data.path()));
        // The data home moves as well, otherwise entries from the user's own data folder could
        // match a window and change the rows.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path() + QStringLiteral("/home")));
    }

    void TearDown() override
    {
        // The environment belongs to the whole process, so later tests would otherwise look for
        // entries in this test's temporary folder.
        qputenv("XDG_DATA_DIRS", m_dataDirs);
        qputenv("XDG_DATA_HOME", m_dataHome);
    }

    // A top-level window of the application with that WM_CLASS class.
    xcb_window_t window(const QByteArray& className, uint32_t pid = 4242, bool withIcon = false)
    {
        // Width 2, height 2, then 2 × 2 = 4 opaque green ARGB pixels, as _NET_WM_ICON lays them
        // out. The pixel count has to match the two leading numbers.
        const std::vector<uint32_t> icon{2, 2, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
        return m_x.window(className.toLower(), className, pid, withIcon ? icon : std::vector<uint32_t>());
    }

    // The order of the vector matters: with two windows of one application, the first one listed
    // supplies the row's process.
    void list(const std::vector<xcb_window_t>& windows) { m_x.setClientList(windows); }

    // The file name without its suffix becomes the application's identifier, so "editor" is what
    // the picker reports as bundleIdentifier. The body follows the group header directly and must
    // consist of complete key lines. A second call with the same id replaces the entry.
    void entry(const QString& id, const QByteArray& body)
    {
        const QString folder = m_data.path() + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        // A failure here leaves this helper but not the calling test, which carries on without the
        // entry.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\n" + body);
    }

    // Both callbacks capture the fixture, so a picker must not outlive it; the tests keep theirs
    // as locals of the test body.
    AppPickerViewModel::ChosenApps chosenApps()
    {
        return {.read = [this] { return m_chosen; }, .write = [this](QList<TextCorrectionGroupApp> apps) { m_chosen = apps; }};
    }

    // Keeps the order of the input, so comparing the result also checks the sorting.
    static QStringList names(const QList<RunningApplication>& applications)
    {
        QStringList result;
        for (const RunningApplication& application : applications)
            result.append(application.localizedName);
        return result;
    }

    X11TestWindows m_x;
    // The XXXXXX is replaced by random characters, which gives every test a new folder; it is
    // removed together with the fixture.
    QTemporaryDir m_data{TestEnvironment::home() + QStringLiteral("/xdg-XXXXXX")};
    QByteArray m_dataDirs;
    QByteArray m_dataHome;
    QList<TextCorrectionGroupApp> m_chosen;
};

} // namespace

TEST_F(AppPickerTest, TwoWindowsOfOneApplicationGiveOneRowTheFirstListed)
{
    entry(QStringLiteral("editor"), "Name=Editor\nStartupWMClass=VorlinEditor\n");
    // The foreign window stands between the two editor windows, so merging neighbours would not be
    // enough. Three windows give two rows, and process 1001 wins over 1002 because it is listed
    // first.
    list({window("VorlinEditor", 1001), window("VorlinOther", 1003), window("VorlinEditor", 1002)});
    AppPickerViewModel picker(chosenApps(), Workspace::shared());
    // Attached before loading so that the change signals of the load are checked too; a violation
    // aborts the run.
    QAbstractItemModelTester tester(&picker, QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker.loadInstalledApps();
    ASSERT_EQ(picker.installedApps().size(), 2);
    EXPECT_EQ(picker.installedApps()[0].bundleIdentifier, QStringLiteral("editor"));
    EXPECT_EQ(picker.installedApps()[0].processIdentifier, 1001);
    EXPECT_EQ(picker.rowCount(), 2);
}

TEST_F(AppPickerTest, NamesComeFromEntriesElseTheClassSortedByScalarValues)
{
    // No StartupWMClass here: the window of class "Zeta" has to find this entry through the file
    // name "zeta".
    entry(QStringLiteral("zeta"), "Name=Zeta\n");
    entry(QStringLiteral("alpha"), "Name=alpha\nStartupWMClass=VorlinAlpha\n");
    entry(QStringLiteral("chinese"), "Name=中文\nStartupWMClass=VorlinChinese\n");
    entry(QStringLiteral("wide"), "Name=\xef\xbc\xa1宽\nStartupWMClass=VorlinWide\n");         // U+FF21
    entry(QStringLiteral("extension"), "Name=\xf0\xa0\x80\x80扩展\nStartupWMClass=VorlinExt\n"); // U+20000
    // The listing order differs from the expected one, so the sorting has to do the work. The six
    // windows share the default process id 4242 and still give six rows, so the process id does
    // not group them.
    list({window("VorlinExt"), window("VorlinChinese"), window("VorlinWide"), window("VorlinAlpha"), window("Zeta"),
          window("VorlinNoEntry")});
    AppPickerViewModel picker(chosenApps(), Workspace::shared());
    picker.loadInstalledApps();
    // Upper case sorts before lower case: V, Z, then a. The last two tell scalar values from
    // UTF-16 units: U+20000 starts with the surrogate 0xD840, which is below 0xFF21, so comparing
    // units would swap them.
    EXPECT_EQ(names(picker.installedApps()),
              (QStringList{"VorlinNoEntry", "Zeta", "alpha", "中文", QStringLiteral("\uff21宽"), QStringLiteral("\U00020000扩展")}));
    QStringList ids;
    for (const RunningApplication& application : picker.installedApps())
        ids.append(application.bundleIdentifier);
    EXPECT_EQ(ids, (QStringList{"VorlinNoEntry", "zeta", "alpha", "chinese", "wide", "extension"}));
}

TEST_F(AppPickerTest, SearchIsCaseInsensitiveOverNameAndIdentifierAndNotTrimmed)
{
    entry(QStringLiteral("zeta"), "Name=Zeta Writer\n");
    entry(QStringLiteral("org.vorlin.Mail"), "Name=邮件\nStartupWMClass=VorlinMail\n");
    list({window("Zeta"), window("VorlinMail"), window("VorlinPlain")});
    AppPickerViewModel picker(chosenApps(), Workspace::shared());
    QAbstractItemModelTester tester(&picker, QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker.loadInstalledApps();
    // One space matches the gap in "Zeta Writer" while two match nothing, which shows the text is
    // not trimmed. "vorlin" finds one row by its name and the other through the identifier
    // org.vorlin.Mail.
    const struct {
        QString search;
        QStringList shown;
    } cases[] = {
        {"", {"VorlinPlain", "Zeta Writer", "邮件"}},
        {"ZETA", {"Zeta Writer"}},
        {"ORG.VORLIN", {"邮件"}},
        {"邮", {"邮件"}},
        {" ", {"Zeta Writer"}},
        {"  ", {}},
        {"vorlin", {"VorlinPlain", "邮件"}},
    };
    for (const auto& c : cases) {
        // The same picker goes through the cases in turn, so rows also have to return, as from
        // none to two at the last step, under the model tester's eye.
        picker.setSearchText(c.search);
        EXPECT_EQ(names(picker.filteredApps()), c.shown) << '"' << c.search.toStdString() << '"';
        EXPECT_EQ(picker.rowCount(), c.shown.size());
    }
}

TEST_F(AppPickerTest, ARowTogglesItsApplicationInTheCallersListAtOnce)
{
    entry(QStringLiteral("zeta"), "Name=Zeta\n");
    list({window("Zeta")});
    const TextCorrectionGroupApp other{.appID = "other", .appName = "Other", .osType = "macos"};
    const TextCorrectionGroupApp zeta{.appID = "zeta", .appName = "Zeta", .osType = "macos"};
    // The duplicate shows that deselecting removes by id, and the application that has no window
    // shows that foreign entries survive.
    m_chosen = {zeta, other, zeta};
    AppPickerViewModel picker(chosenApps(), Workspace::shared());
    QAbstractItemModelTester tester(&picker, QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker.loadInstalledApps();
    // A plain index stays usable here because a toggle reports dataChanged and does not reset the
    // rows.
    const QModelIndex row = picker.index(0);
    EXPECT_TRUE(row.data(AppPickerViewModel::IsSelectedRole).toBool());
    QSignalSpy changed(&picker, &QAbstractItemModel::dataChanged);

    picker.toggleApp("zeta", "Zeta"); // every entry of the id goes
    EXPECT_EQ(m_chosen, QList<TextCorrectionGroupApp>{other});
    EXPECT_FALSE(row.data(AppPickerViewModel::IsSelectedRole).toBool());
    picker.toggleApp("zeta", "Zeta");
    EXPECT_EQ(m_chosen, (QList<TextCorrectionGroupApp>{other, zeta})); // back at the end
    EXPECT_TRUE(row.data(AppPickerViewModel::IsSelectedRole).toBool());
    // One signal per toggle, although the first one removed two entries.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(AppPickerTest, NothingAnEntryWouldStartIsEverRun)
{
    // Running Exec would create this file. Icon names the same path, so reading the icon has to
    // cope with a file that does not exist.
    const QString marker = m_data.path() + QStringLiteral("/started");
    entry(QStringLiteral("starter"), "Name=Starter\nStartupWMClass=VorlinStarter\nExec=touch " + QFile::encodeName(marker)
                                         + "\nTryExec=touch\nIcon=" + QFile::encodeName(marker) + "\n");
    list({window("VorlinStarter")});
    AppPickerViewModel picker(chosenApps(), Workspace::shared());
    picker.loadInstalledApps();
    ASSERT_EQ(picker.rowCount(), 1);
    // Reading every role also exercises the icon lookup, not just the name.
    for (const int role : picker.roleNames().keys())
        picker.index(0).data(role);
    picker.toggleApp(picker.index(0).data(AppPickerViewModel::BundleIdRole).toString(), QStringLiteral("Starter"));
    // Gives a process that had been started time to create the file before its absence is checked.
    TestEnvironment::spin(std::chrono::milliseconds(100));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(m_chosen.value(0).appID, QStringLiteral("starter"));
}

TEST_F(AppPickerTest, TheSheetShowsTheRowsWithTheirWindowIconsByIdentifier)
{
    // An identifier that would be a path and an escape in an address still names its own icon.
    list({window("Vorlin/Odd%2FClass", 4242, true), window("VorlinPlain")});
    AppPickerViewModel picker(chosenApps(), Workspace::shared());
    picker.loadInstalledApps();
    const QString source = picker.index(0).data(AppPickerViewModel::IconSourceRole).toString();
    // The slash becomes %2F and the percent sign %25, so the literal "%2F" in the class turns into
    // "%252F" and the two stay distinct.
    EXPECT_EQ(source, QStringLiteral("image://appicon/Vorlin%2FOdd%252FClass"));
    EXPECT_TRUE(picker.index(1).data(AppPickerViewModel::IconSourceRole).toString().isEmpty());
    QSize size;
    // The 2 × 2 icon comes back as 32 × 32 when no size is requested.
    EXPECT_EQ(AppIconImageProvider().requestPixmap(QStringLiteral("Vorlin%2FOdd%252FClass"), &size, QSize()).size(), QSize(32, 32));
    // The part before the encoded second separator names no listed application, so it must not
    // fall back to the longer identifier's icon.
    EXPECT_TRUE(AppIconImageProvider().requestPixmap(QStringLiteral("Vorlin%2FOdd"), &size, QSize()).isNull());

    PageHarness page;
    ASSERT_TRUE(page.loadText(R"(
import QtQuick
import Vorlin.Ui
Item {
    required property QtObject picker
    property alias sheet: pickerSheet
    AppPickerSheet { id: pickerSheet; viewModel: picker }
})", {{"picker", QVariant::fromValue<QObject*>(&picker)}}));
    // The alias yields a plain QObject, so open() is called by name.
    QMetaObject::invokeMethod(page.root()->property("sheet").value<QObject*>(), "open");
    page.settle();
    const QList<QQuickItem*> icons = page.items(QStringLiteral("appIcon"));
    ASSERT_EQ(icons.size(), 2);
    EXPECT_TRUE(icons[0]->isVisible());
    EXPECT_FALSE(icons[1]->isVisible());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return icons[0]->property("status").toInt() == 1; })); // Image.Ready
    page.click(QStringLiteral("appRow"));
    // The list receives the raw identifier, not the encoded form used in the image address.
    EXPECT_EQ(m_chosen.value(0).appID, QStringLiteral("Vorlin/Odd%2FClass"));
    page.settle();
    EXPECT_TRUE(page.items(QStringLiteral("selectedMark")).value(0)->isVisible());
    page.screenshot(QStringLiteral("app-picker-sheet"));
}
