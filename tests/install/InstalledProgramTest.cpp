// The installed program, started as its desktop entry says, with the source and build trees (and
// the ONNX Runtime they built against) hidden from it by a mount namespace of its own.
#include "Installation.h"

#include "platform/DesktopEntry.h"
#include "platform/LoginItem.h"
#include "platform/X11Connection.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/TestProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

bool isWithin(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The arguments of unshare that give a process a mount namespace of its own where it may mount:
// as a root with the right to, else as the root of a user namespace of its own. Nothing when
// this machine allows neither.
std::optional<QStringList> mountNamespace()
{
    for (const QStringList& arguments : {QStringList{"--mount"}, QStringList{"--user", "--map-root-user", "--mount"}}) {
        if (TestEnvironment::run("unshare", arguments + QStringList{"--propagation", "private", "true"}) == 0)
            return arguments;
    }
    return std::nullopt;
}

// Starts `command` in that namespace, where each folder is an empty file system. The process is
// the program itself (unshare and the shell exec it), so its id is the program's.
void startHidingFolders(QProcess& process, const QStringList& namespaceArguments, const QStringList& folders,
                        const QStringList& command)
{
    process.start("unshare", namespaceArguments + QStringList{"--propagation", "private", "/bin/sh", "-c",
        R"(while [ "$1" != -- ]; do mount -t tmpfs -o size=16k,mode=0 hidden "$1" || exit 97; shift; done
           shift; exec "$@")", "sh"} + folders + QStringList{"--"} + command);
}

// The files the process has mapped, such as its libraries and plugins.
QStringList mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf(" /");
        const QString file = slash < 0 ? QString() : QString::fromUtf8(line.mid(slash + 1));
        if (!file.isEmpty() && !files.contains(file))
            files.append(file);
    }
    return files;
}

struct WindowIdentity {
    QByteArray instance;
    QByteArray className;
    bool hasIcon = false;
};

// The WM_CLASS of a window with WM_CLASS (Qt's client-leader window has none) and whether it
// carries an icon.
std::optional<WindowIdentity> identity(xcb_window_t window)
{
    const X11Connection x;
    const QList<QByteArray> wmClass = x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (wmClass.size() < 2)
        return std::nullopt;
    const QByteArray icon = x.property(window, x.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL);
    const auto width = X11Connection::first<uint32_t>(icon);
    return WindowIdentity{.instance = wmClass[0], .className = wmClass[1], .hasIcon = width && *width > 0};
}

} // namespace

TEST(InstalledProgram, ComesUpWithoutTheBuildTreesAndItsWindowsNameItsDesktopEntry)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    const Installation& installation = Installation::shared();
    ASSERT_FALSE(installation.prefix().isEmpty()) << installation.installLog().toStdString();
    const auto entry = DesktopEntry::readMainGroup(installation.desktopEntryPath());
    ASSERT_TRUE(entry);
    const QStringList command = LoginItem::execArguments(entry->value("Exec"));
    ASSERT_FALSE(command.isEmpty());

    QTemporaryDir home(QDir::tempPath() + "/vorlin-installed-home-XXXXXX");
    // Nested folders are hidden with the outer one.
    const QStringList folders = Installation::buildFolders();
    QStringList hidden;
    for (const QString& folder : folders) {
        if (std::none_of(folders.begin(), folders.end(),
                         [&](const QString& other) { return other != folder && isWithin(folder, other); }))
            hidden.append(folder);
    }
    for (const QString& folder : hidden) {
        ASSERT_FALSE(isWithin(QFileInfo(installation.prefix()).canonicalFilePath(), folder)) << folder.toStdString();
        ASSERT_FALSE(isWithin(QFileInfo(home.path()).canonicalFilePath(), folder)) << folder.toStdString();
    }

    const std::optional<QStringList> namespaceArguments = mountNamespace();
    ASSERT_TRUE(namespaceArguments) << "hiding the trees needs a mount namespace (unshare --mount)";
    QProcess program;
    program.setProcessEnvironment(TestProgram::environment(home.path()));
    program.setWorkingDirectory(home.path()); // any folder but the tree's
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(home.path() + "/output.log");
    startHidingFolders(program, *namespaceArguments, hidden, command);
    ASSERT_TRUE(program.waitForStarted(TestEnvironment::PatienceMs));
    const qint64 pid = program.processId();
    const auto output = [&] {
        QFile log(home.path() + "/output.log");
        return log.open(QIODevice::ReadOnly) ? log.readAll().right(4000).toStdString() : std::string();
    };
    const bool shown = TestEnvironment::waitUntil(
        [&] { return program.state() != QProcess::Running || TestProgram::mainWindows(pid).value(0).mapped; });
    ASSERT_TRUE(shown && program.state() == QProcess::Running) << "the main window did not come up:\n" << output();

    // It is the installed program, and the trees were out of its sight.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(),
              QFileInfo(command.first()).canonicalFilePath());
    for (const QString& folder : hidden)
        EXPECT_TRUE(QDir(QStringLiteral("/proc/%1/root%2").arg(pid).arg(folder)).isEmpty()) << folder.toStdString();
    const QStringList mapped = mappedFiles(pid);
    EXPECT_TRUE(mapped.contains(installation.prefix() + "/lib/vorlin/libonnxruntime.so.1")) << mapped.join('\n').toStdString();

    // Every window names the desktop entry through its WM_CLASS, as panels match them, and has
    // the icon.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(installation.prefix() + "/share"));
    const QList<DesktopEntry> entries = DesktopEntry::all("C");
    qunsetenv("XDG_DATA_DIRS");
    int named = 0;
    for (const TestProgram::Window& window : TestProgram::topLevelWindows(pid)) {
        const std::optional<WindowIdentity> identity = ::identity(window.id);
        if (!identity)
            continue;
        ++named;
        EXPECT_EQ(identity->className, entry->value("StartupWMClass").toUtf8());
        const auto match = DesktopEntry::matching(entries, QString::fromLatin1(identity->className),
                                                  QString::fromLatin1(identity->instance));
        EXPECT_EQ(match ? match->id : QString(), VORLIN_APP_ID) << identity->className.toStdString();
        EXPECT_TRUE(identity->hasIcon) << window.id;
    }
    EXPECT_GT(named, 0);

    TestProgram::stop(program);
}
