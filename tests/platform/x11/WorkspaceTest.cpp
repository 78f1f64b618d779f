// Against the test environment's X server. No window manager runs there, so the test sets the
// root window's _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST itself, as a window manager would.
#include "base/NotificationCenter.h"
#include "platform/x11/Workspace.h"
#include "support/FifoFixture.h"
#include "support/TestEnvironment.h"
#include "support/X11TestWindows.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace {

// Workspace::shared() is one object for the tests of a process, and the root window's properties
// outlive a test. Each test therefore sets the active window or the client list it needs before it
// asks.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env --with x11";
        ASSERT_TRUE(m_x.connected());
    }

    // A top-level window of this process.
    xcb_window_t window(const QByteArray& instance, const QByteArray& className, bool withIcon)
    {
        // A 1×1 icon, then a larger 2×2 one of solid green that should win.
        const std::vector<uint32_t> icon{1, 1, 0xFFFF0000, 2, 2, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
        // The icon list reads as width, height, then the ARGB pixels: three values for the red 1×1
        // icon and six for the green 2×2 one. The window carries this process's id, so tests can
        // compare processIdentifier with getpid(). Without an icon the list is empty.
        return m_x.window(instance, className, uint32_t(getpid()), withIcon ? icon : std::vector<uint32_t>());
    }

    // Puts the body into the [Desktop Entry] group of a file under the test home; a body may open
    // further groups after its own keys. Writing the same path again replaces the entry. A failed
    // ASSERT here leaves this helper but not the test that called it.
    void writeEntry(const QString& relativePath, const QByteArray& body)
    {
        const QString path = TestEnvironment::home() + QStringLiteral("/.local/share/applications/") + relativePath;
        // The relative path may name a subdirectory, as vorlin/test-app.desktop does, and opening
        // a file does not create one.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed when it goes out of scope, so the entry is completely written before
        // the caller looks an application up.
        file.write("[Desktop Entry]\nType=Application\n" + body);
    }

    X11TestWindows m_x;
};

} // namespace

TEST_F(WorkspaceTest, TheActiveWindowsDesktopEntryNamesTheApplication)
{
    // The translated name is filed under the locale the test happens to run in, so the expected
    // name does not depend on the machine's language.
    const QByteArray locale = QLocale::system().name().toUtf8();
    // Two names that must lose surround the right one: the plain Name, which has a translation,
    // and the Name of the later action group, which does not name the application.
    writeEntry(QStringLiteral("vorlin/test-app.desktop"),
               "Name=Test App\nName[" + locale + "]=测试应用\nIcon=application-x-executable\n"
               "StartupWMClass=VorlinTestApp\n[Desktop Action New]\nName=Other\n");
    // Without a StartupWMClass this entry can be matched only by its file name.
    writeEntry(QStringLiteral("matchbyname.desktop"), "Name=By Name\n");
    writeEntry(QStringLiteral("hidden.desktop"), "Name=Hidden\nHidden=true\nStartupWMClass=HiddenApp\n");

    m_x.setActiveWindow(window("vorlin-test", "VorlinTestApp", false));
    auto application = Workspace::shared().frontmostApplication();
    ASSERT_TRUE(application);
    // The id is the path below the applications directory with the slash turned into a dash and
    // the suffix dropped: vorlin/test-app.desktop becomes vorlin-test-app.
    EXPECT_EQ(application->bundleIdentifier, QStringLiteral("vorlin-test-app"));
    EXPECT_EQ(application->localizedName, QStringLiteral("测试应用"));
    EXPECT_EQ(application->processIdentifier, getpid());
    EXPECT_FALSE(application->icon.isNull());

    // The instance equals the entry's file name; the class differs from it in the case of its
    // first letter.
    m_x.setActiveWindow(window("matchbyname", "Matchbyname", false));
    application = Workspace::shared().frontmostApplication();
    ASSERT_TRUE(application);
    EXPECT_EQ(application->bundleIdentifier, QStringLiteral("matchbyname"));
    EXPECT_EQ(application->localizedName, QStringLiteral("By Name"));

    m_x.setActiveWindow(window("hidden", "HiddenApp", false)); // a hidden entry names nothing
    application = Workspace::shared().frontmostApplication();
    ASSERT_TRUE(application);
    // The window's class is the fallback. Had the hidden entry been used, the id would be
    // "hidden", from its file name.
    EXPECT_EQ(application->bundleIdentifier, QStringLiteral("HiddenApp"));
}

TEST_F(WorkspaceTest, WithoutAnEntryTheWindowClassAndIconServe)
{
    m_x.setActiveWindow(window("other", "VorlinOtherApp", true));
    const auto application = Workspace::shared().frontmostApplication();
    ASSERT_TRUE(application);
    EXPECT_EQ(application->bundleIdentifier, QStringLiteral("VorlinOtherApp"));
    EXPECT_EQ(application->localizedName, QStringLiteral("VorlinOtherApp"));
    ASSERT_FALSE(application->icon.isNull());
    // The 1×1 icon is left out altogether, not kept as a second size.
    EXPECT_EQ(application->icon.availableSizes(), QList<QSize>{QSize(2, 2)});
    // Pixel (1, 1) is the last of the four, so this also shows that the icon's data was read to
    // its end.
    EXPECT_EQ(application->icon.pixmap(QSize(2, 2)).toImage().pixelColor(1, 1), QColor(Qt::green));
}

// Opening a FIFO for reading blocks until something opens it for writing. A lookup that simply
// opened the icon's file would therefore hang, whether the entry gives the file's path or a theme
// name that leads to it.
TEST_F(WorkspaceTest, AnEntryIconThatIsAFifoNamesNoIconAndHoldsNothingUp)
{
    // The user's own part of the hicolor theme, where an icon theme lookup finds vorlin-fifo-icon
    // by its bare name.
    const QString icons = TestEnvironment::home() + QStringLiteral("/.local/share/icons/hicolor/48x48/apps");
    QDir().mkpath(icons);
    FifoFixture byPath(TestEnvironment::home() + QStringLiteral("/fifo-icon.png"));
    FifoFixture inTheme(icons + QStringLiteral("/vorlin-fifo-icon.png"));
    ASSERT_TRUE(byPath.ok() && inTheme.ok());
    struct Case {
        const char* what;
        // Held by reference, so both fixtures are declared before the table and outlive it.
        const FifoFixture& fifo;
        QByteArray icon;
    };
    const Case cases[] = {
        {"a path", byPath, QFile::encodeName(byPath.path())},
        {"a theme name", inTheme, "vorlin-fifo-icon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases write the same entry file; the second replaces the Icon line of the first.
        writeEntry(QStringLiteral("fifo-icon.desktop"), "Name=FIFO Icon\nIcon=" + c.icon + "\nStartupWMClass=VorlinFifoIcon\n");
        // The window gets an icon of its own, so there is something to fall back on when the
        // entry's icon cannot be used.
        const xcb_window_t fifoWindow = window("fifo", "VorlinFifoIcon", true);
        m_x.setActiveWindow(fifoWindow);
        m_x.setClientList({fifoWindow});
        // Starts before the first lookup and is asked after the last, so the active window, the
        // drawing of its icon and the client list all fall within the watch.
        FifoFixture::Watch watch(c.fifo);
        const auto application = Workspace::shared().frontmostApplication();
        ASSERT_TRUE(application);
        EXPECT_EQ(application->bundleIdentifier, QStringLiteral("fifo-icon"));
        // The window's own icon stands in; drawing it reads nothing more.
        EXPECT_EQ(application->icon.pixmap(QSize(2, 2)).toImage().pixelColor(1, 1), QColor(Qt::green));
        // value(0) gives a default application when the list is empty, so a missing one fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(Workspace::shared().runningApplications().value(0).bundleIdentifier, QStringLiteral("fifo-icon"));
        EXPECT_FALSE(watch.freedAReader()) << "the lookup waited on the FIFO";
        m_x.removeClientList();
    }
}

TEST_F(WorkspaceTest, TheActiveWindowIsNamedByItsId)
{
    // The two windows share instance, class and process, so nothing but the id tells them apart.
    const xcb_window_t first = window("twin", "VorlinTwin", false);
    const xcb_window_t second = window("twin", "VorlinTwin", false);
    m_x.setActiveWindow(first);
    EXPECT_EQ(Workspace::shared().activeWindowId(), first);
    m_x.setActiveWindow(second);
    EXPECT_EQ(Workspace::shared().activeWindowId(), second);
    m_x.setActiveWindow(XCB_NONE);
    // No active window is an empty optional, not the id 0.
    EXPECT_EQ(Workspace::shared().activeWindowId(), std::nullopt);
}

TEST_F(WorkspaceTest, NoActiveWindowOrAVanishedOneIsNoApplication)
{
    m_x.setActiveWindow(XCB_NONE);
    EXPECT_EQ(Workspace::shared().frontmostApplication(), std::nullopt);

    const xcb_window_t gone = window("gone", "Gone", false);
    // The order matters: the window is named active while it exists and destroyed afterwards, so
    // the root property still holds an id that leads nowhere.
    m_x.setActiveWindow(gone);
    m_x.destroy(gone);
    EXPECT_EQ(Workspace::shared().frontmostApplication(), std::nullopt);
}

TEST_F(WorkspaceTest, ChangesOfTheActiveWindowAndTheDesktopAreNotified)
{
    NotificationCenter& center = Workspace::shared().notificationCenter();
    QObject context;
    QList<QVariantMap> activations;
    int spaceChanges = 0;
    center.observe(Workspace::didActivateApplicationNotification, &context,
                   [&](const QVariantMap& userInfo) { activations.append(userInfo); });
    center.observe(Workspace::activeSpaceDidChangeNotification, &context, [&](const QVariantMap&) { ++spaceChanges; });

    m_x.setActiveWindow(window("notified", "VorlinNotified", false));
    // The notification arrives through the event loop, which has to run for it. The check is fatal
    // because the next line indexes the list.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return activations.size() == 1; }));
    const auto application = activations[0].value(Workspace::applicationKey).value<RunningApplication>();
    EXPECT_EQ(application.bundleIdentifier, QStringLiteral("VorlinNotified"));

    // The same window again is no change; no active window is one, without an application.
    const xcb_window_t same = window("notified", "VorlinNotified", false);
    // This is a new window of the class already active, and it still counts as a change, 1 to 2:
    // windows are compared, not applications.
    m_x.setActiveWindow(same);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return activations.size() == 2; }));
    m_x.setActiveWindow(same);
    // Leaves a wrong notification time to arrive. It would be the third, and the check below that
    // the third names no application would fail.
    TestEnvironment::spin(std::chrono::milliseconds(100));
    m_x.setActiveWindow(XCB_NONE);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return activations.size() == 3; }));
    EXPECT_FALSE(activations[2].contains(Workspace::applicationKey));
    // A notification too many could still be on its way; the count is checked again after a pause.
    TestEnvironment::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(activations.size(), 3);

    const auto setDesktop = [&](uint32_t desktop) { m_x.setCurrentDesktop(desktop); };
    setDesktop(1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return spaceChanges == 1; }));
    setDesktop(1);
    TestEnvironment::spin(std::chrono::milliseconds(100));
    // Going back to 0 is the second change. Had the repeated 1 been notified, the total would end
    // at 3 instead of 2.
    setDesktop(0);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return spaceChanges == 2; }));
    TestEnvironment::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(spaceChanges, 2);
}

TEST_F(WorkspaceTest, TheClientListGivesEachNamedWindowsApplicationInOrder)
{
    writeEntry(QStringLiteral("listed.desktop"), "Name=Listed\nStartupWMClass=VorlinListed\n");
    const xcb_window_t listed = window("listed", "VorlinListed", false);
    const xcb_window_t plain = window("plain", "VorlinPlain", true);
    const xcb_window_t gone = window("gone", "Gone", false);
    const xcb_window_t second = window("listed", "VorlinListed", false);
    // Destroyed before the list is written, so the list names a window that is already gone.
    m_x.destroy(gone);
    m_x.setClientList({listed, m_x.bareWindow(), gone, plain, second, listed}); // a window twice counts once

    const QList<RunningApplication> applications = Workspace::shared().runningApplications();
    // Six entries give three applications: the bare window, the destroyed one and the repeated one
    // drop out. The second window of VorlinListed stays, since repeats are found by window and not
    // by application. The check is fatal because the loop below indexes the list.
    ASSERT_EQ(applications.size(), 3);
    // Pairs of id and name. VorlinPlain has no entry, so its class serves as both.
    const QStringList expected[] = {{"listed", "Listed"}, {"VorlinPlain", "VorlinPlain"}, {"listed", "Listed"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(applications[i].bundleIdentifier, expected[i][0]) << i;
        EXPECT_EQ(applications[i].localizedName, expected[i][1]) << i;
        EXPECT_EQ(applications[i].processIdentifier, getpid()) << i;
    }
    EXPECT_FALSE(applications[1].icon.isNull()); // the window's own

    // A property that is present but empty and one that is missing are different answers from the
    // server; both must give no applications.
    m_x.setClientList({});
    EXPECT_TRUE(Workspace::shared().runningApplications().isEmpty());
    m_x.removeClientList();
    EXPECT_TRUE(Workspace::shared().runningApplications().isEmpty());
}

// Any client may write the list: a window listed ten thousand times is looked up once, what lies
// past the part that is read is not seen, and a list of more windows than are looked up gives the
// first ones.
TEST_F(WorkspaceTest, AClientListOfAnyLengthGivesEachOfItsFirstWindowsOnce)
{
    const xcb_window_t one = window("one", "VorlinOne", false);
    const xcb_window_t beyond = window("beyond", "VorlinBeyond", false);
    std::vector<xcb_window_t> many;
    QStringList manyClasses;
    // Every window has a class of its own, so the classes that come back show exactly which
    // windows were looked up and in what order.
    for (int i = 0; i < 300; ++i) {
        const QByteArray className = "VorlinMany" + QByteArray::number(i);
        many.push_back(window("many", className, false));
        manyClasses.append(QString::fromLatin1(className));
    }
    // At four bytes an id, 16384 ids fill 65536 bytes, and the window appended next lies just past
    // them. It exists and has a class, so it would show up as a second application if it were
    // read.
    std::vector<xcb_window_t> pastTheBound(16384, one);
    pastTheBound.push_back(beyond);
    struct Case {
        const char* what;
        std::vector<xcb_window_t> list;
        QStringList classes;
    };
    const Case cases[] = {
        {"one window ten thousand times", std::vector<xcb_window_t>(10000, one), {"VorlinOne"}},
        {"a window past the part read", pastTheBound, {"VorlinOne"}},
        {"more windows than are looked up", many, manyClasses.mid(0, 256)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the list of the case before, so the cases do not add up.
        m_x.setClientList(c.list);
        QStringList classes;
        for (const RunningApplication& application : Workspace::shared().runningApplications())
            classes.append(application.windowClass);
        EXPECT_EQ(classes, c.classes);
    }
}
