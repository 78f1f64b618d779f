// The installed program, started as its desktop entry says, with the source and build trees (and
// the ONNX Runtime they built against) hidden from it by a mount namespace of its own; its settings
// page driven over the accessibility bus and by clicks, as a user would.
#include "Installation.h"

#include "platform/store/SettingsStore.h"
#include "platform/system/DesktopEntry.h"
#include "platform/system/LoginItem.h"
#include "platform/x11/X11Connection.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/TestProgram.h"
#include "support/XTestInput.h"
#include "ui/onboarding/PermissionOnboardingViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

using Accessible = std::shared_ptr<AtspiAccessible>;

Accessible held(AtspiAccessible* object)
{
    return Accessible(object, [](AtspiAccessible* o) { if (o) g_object_unref(o); });
}

QString taken(gchar* text)
{
    const QString value = QString::fromUtf8(text);
    g_free(text);
    return value;
}

bool hasState(const Accessible& element, AtspiStateType state)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(element.get());
    const bool found = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return found;
}

// The element on screen of one of these roles and that name, below `element`, depth first.
Accessible findShown(const Accessible& element, const QStringList& roles, const QString& name, int depth = 0)
{
    const int count = depth > 40 ? 0 : atspi_accessible_get_child_count(element.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        const Accessible child = held(atspi_accessible_get_child_at_index(element.get(), i, nullptr));
        if (!child)
            continue;
        if (hasState(child, ATSPI_STATE_SHOWING) && taken(atspi_accessible_get_name(child.get(), nullptr)) == name &&
            roles.contains(taken(atspi_accessible_get_role_name(child.get(), nullptr))))
            return child;
        if (const Accessible found = findShown(child, roles, name, depth + 1))
            return found;
    }
    return nullptr;
}

// The application of that process on the accessibility bus.
Accessible application(qint64 pid)
{
    const Accessible desktop = held(atspi_get_desktop(0));
    const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        const Accessible candidate = held(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (candidate && atspi_accessible_get_process_id(candidate.get(), nullptr) == uint(pid)) {
            atspi_accessible_clear_cache(candidate.get());
            return candidate;
        }
    }
    return nullptr;
}

Accessible waitForShown(qint64 pid, const QStringList& roles, const QString& name)
{
    Accessible found;
    TestEnvironment::waitUntil([&] {
        const Accessible app = application(pid);
        found = app ? findShown(app, roles, name) : nullptr;
        return found != nullptr;
    });
    return found;
}

bool press(const Accessible& element)
{
    AtspiAction* actions = atspi_accessible_get_action_iface(element.get());
    bool done = false;
    for (int i = 0, count = actions ? atspi_action_get_n_actions(actions, nullptr) : 0; i < count && !done; ++i) {
        if (taken(atspi_action_get_action_name(actions, i, nullptr)).compare("press", Qt::CaseInsensitive) == 0)
            done = atspi_action_do_action(actions, i, nullptr);
    }
    if (actions)
        g_object_unref(actions);
    return done;
}

// A click in the middle of the element, through the X server.
bool click(const Accessible& element)
{
    AtspiComponent* component = atspi_accessible_get_component_iface(element.get());
    AtspiRect* extents = component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr) : nullptr;
    if (component)
        g_object_unref(component);
    if (!extents)
        return false;
    XTestInput input;
    input.moveTo(extents->x + extents->width / 2, extents->y + extents->height / 2);
    input.click(1);
    g_free(extents);
    return input.isConnected();
}

// Turns the settings page's launch-at-login switch on, as a user clicks it (Qt's buttons and
// switches do nothing with the bus's actions). The login sheet over the pages is closed first, by
// its close button where it is at the time: a sheet just opened may not yet be in its place, and
// while it is open, the pages below take no click.
bool switchLaunchAtLoginOn(qint64 pid)
{
    if (!waitForShown(pid, {"push button"}, "关闭") || !TestEnvironment::waitUntil([&] {
            const Accessible app = application(pid);
            const Accessible closeLogin = app ? findShown(app, {"push button"}, "关闭") : nullptr;
            if (closeLogin)
                click(closeLogin);
            return app && !closeLogin;
        }))
        return false;
    const Accessible settingsRow = waitForShown(pid, {"page tab"}, "设置");
    if (!settingsRow || !press(settingsRow))
        return false;
    const QStringList switchRoles = {"check box", "toggle button", "switch"};
    for (bool on : {false, true}) {
        const Accessible toggle = waitForShown(pid, switchRoles, "开机启动");
        if (!toggle)
            return false;
        if (on == hasState(toggle, ATSPI_STATE_CHECKED))
            continue;
        if (!click(toggle) || !TestEnvironment::waitUntil([&] {
                const Accessible now = waitForShown(pid, switchRoles, "开机启动");
                return now && hasState(now, ATSPI_STATE_CHECKED) == on;
            }))
            return false;
    }
    return true;
}

} // namespace

TEST(InstalledProgram, ComesUpWithoutTheBuildTreesWithWindowsNamingItsDesktopEntryAndStartsAtLoginAsItself)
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
    QProcessEnvironment environment = TestProgram::environment(home.path());
    // A user past the onboarding: only the login sheet comes up over the pages. The on-device
    // engine is chosen and has a model, which the launch preloads: the program opens its ONNX
    // Runtime then.
    const QString model = home.path() + "/model.onnx";
    QString made;
    ASSERT_EQ(TestEnvironment::run("/usr/bin/python3", {TestEnvironment::sourceDir() + "/tests/support/models/make_probe_model.py", model}, &made), 0)
        << made.toStdString();
    ASSERT_TRUE(QDir().mkpath(home.path() + "/.config/vorlin"));
    SettingsStore settings(SettingsStore::Options{.filePath = home.path() + "/.config/vorlin/settings.json"});
    settings.setBool(PermissionOnboardingViewModel::OnboardingCompletedKey, true);
    settings.setString("/vorlin/local_asr/model_path", model);
    settings.setString("/vorlin/local_asr/enabled", "true");
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    program.setProcessEnvironment(environment);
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
    const QString runtime = installation.prefix() + "/lib/vorlin/libonnxruntime.so.1";
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return mappedFiles(pid).contains(runtime); }))
        << mappedFiles(pid).join('\n').toStdString() << output();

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

    // Launch at login, switched on in its settings page, starts this program.
    ASSERT_LE(atspi_init(), 1);
    EXPECT_TRUE(switchLaunchAtLoginOn(pid)) << output();
    const QString autostart = home.path() + "/.config/autostart/" + LoginItem::EntryFileName;
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return QFileInfo::exists(autostart); })) << output();
    const auto login = DesktopEntry::readMainGroup(autostart);
    ASSERT_TRUE(login);
    EXPECT_EQ(LoginItem::execArguments(login->value("Exec")), command);

    TestProgram::stop(program);
}
