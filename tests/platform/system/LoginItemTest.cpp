// The autostart entry: its Exec line for awkward executable paths, read back by GLib's key-file
// reader and GIO's desktop-entry loader, and the status of entries changed behind our back.
#include "platform/system/LoginItem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LoginItemTest : public ::testing::Test {
protected:
    LoginItem item(const QString& executable) const
    {
        return LoginItem({.autostartFolder = folder(), .executablePath = executable, .displayName = QStringLiteral("Vorlin")});
    }
    QString folder() const { return m_home.filePath(QStringLiteral("config/autostart")); }
    QString entryPath() const { return folder() + QStringLiteral("/vorlin.desktop"); }

    void writeEntry(const QByteArray& contents) const
    {
        QDir().mkpath(folder());
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    // What GLib's key-file reader makes of the entry: its Exec value, and that value split into
    // arguments as a shell would with "%%" as "%".
    static std::optional<std::pair<QString, QStringList>> readWithGio(const QString& path)
    {
        GKeyFile* file = g_key_file_new();
        std::optional<std::pair<QString, QStringList>> result;
        if (g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr)) {
            gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
            gchar* name = g_key_file_get_string(file, "Desktop Entry", "Name", nullptr);
            EXPECT_STREQ(name, "Vorlin");
            gchar** argv = nullptr;
            QStringList arguments;
            if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
                for (gchar** argument = argv; *argument; ++argument)
                    arguments.append(QString::fromUtf8(*argument).replace(QStringLiteral("%%"), QStringLiteral("%")));
                g_strfreev(argv);
            }
            result = std::pair(QString::fromUtf8(exec), arguments);
            g_free(exec);
            g_free(name);
        }
        g_key_file_free(file);
        return result;
    }
    // The entry's TryExec as GLib's key-file reader gives it; absent when the key is not there.
    static std::optional<QString> tryExecWithGio(const QString& path)
    {
        GKeyFile* file = g_key_file_new();
        std::optional<QString> result;
        if (g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr)) {
            if (gchar* value = g_key_file_get_string(file, "Desktop Entry", "TryExec", nullptr)) {
                result = QString::fromUtf8(value);
                g_free(value);
            }
        }
        g_key_file_free(file);
        return result;
    }
    // Whether GIO takes the entry as an application (it looks for the program first, and does so
    // before it undoes "%%", so a path with "%" never passes that test).
    static bool gioTakesIt(const QString& path)
    {
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData());
        if (info)
            g_object_unref(info);
        return info != nullptr;
    }

    QTemporaryDir m_home{TestEnvironment::home() + QStringLiteral("/login-XXXXXX")};
};

} // namespace

TEST_F(LoginItemTest, ExecLinesQuoteReservedCharactersAndGioReadsThePathBack)
{
    struct Case {
        QString path; // below <root>, where the executable is made (GIO takes no entry without it)
        QString exec; // the Exec value after the file's string escaping is undone
    };
    const QList<Case> cases{
        {"/bin/vorlin", "<root>/bin/vorlin"},
        {"/My Apps/vorlin", "\"<root>/My Apps/vorlin\""},
        {"/say \"hi\"/vorlin", "\"<root>/say \\\"hi\\\"/vorlin\""},
        {"/$HOME/vorlin", "\"<root>/\\$HOME/vorlin\""},
        {"/`id`/vorlin", "\"<root>/\\`id\\`/vorlin\""},
        {"/back\\slash/vorlin", "\"<root>/back\\\\slash/vorlin\""},
        {"/100%/vorlin", "<root>/100%%/vorlin"},
        {"/50% off/vorlin", "\"<root>/50%% off/vorlin\""},
        {"/用户/应用/vorlin", "<root>/用户/应用/vorlin"},
        {"/it's/vorlin", "\"<root>/it's/vorlin\""},
        // Spaces that readers trim at a value's ends: quoted, or they read back as another path.
        {u"/vorlin\u3000"_s, u"\"<root>/vorlin\u3000\""_s},
        {u"/vorlin\u00A0"_s, u"\"<root>/vorlin\u00A0\""_s},
        {u"/\u2003vorlin\u2003"_s, u"\"<root>/\u2003vorlin\u2003\""_s},
        {u"/vorlin\u2028"_s, u"\"<root>/vorlin\u2028\""_s},
    };
    const QString root = m_home.filePath(QStringLiteral("programs"));
    for (const Case& c : cases) {
        const QString path = root + c.path;
        SCOPED_TRACE(path.toStdString());
        QDir().mkpath(QFileInfo(path).path());
        QFile program(path);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const LoginItem login = item(path);
        ASSERT_EQ(login.registerItem(), std::nullopt);
        const auto gio = readWithGio(entryPath());
        ASSERT_TRUE(gio.has_value());
        EXPECT_EQ(gio->first, QString(c.exec).replace(QStringLiteral("<root>"), root));
        EXPECT_EQ(gio->second, QStringList{path});
        // A session skips the entry by TryExec once the program is gone.
        EXPECT_EQ(tryExecWithGio(entryPath()), c.path.back().isSpace() ? std::nullopt : std::optional(path));
        EXPECT_EQ(gioTakesIt(entryPath()), !path.contains(QLatin1Char('%')));
        EXPECT_TRUE(login.isEnabled());
        EXPECT_FALSE(item(QStringLiteral("/usr/bin/other")).isEnabled()); // names another program
    }
    // In the file itself the backslash is doubled once more, by the string escaping.
    QFile file(entryPath());
    ASSERT_TRUE(item(root + QStringLiteral("/back\\slash/vorlin")).registerItem() == std::nullopt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(QStringLiteral("Exec=\"%1/back\\\\\\\\slash/vorlin\"\n").arg(root).toUtf8()));
}

TEST_F(LoginItemTest, APathThatStartsOrEndsWithAUnicodeSpaceReadsBackEnabled)
{
    for (const QString& space : {u"\u3000"_s, u"\u00A0"_s, u"\u2003"_s, u"\u205F"_s}) {
        for (const QString& path : {space + u"/opt/vorlin"_s, u"/opt/vorlin"_s + space}) {
            SCOPED_TRACE(path.toStdString());
            const LoginItem login = item(path);
            ASSERT_EQ(login.registerItem(), std::nullopt);
            EXPECT_TRUE(login.isEnabled());
            const auto gio = readWithGio(entryPath());
            ASSERT_TRUE(gio.has_value());
            EXPECT_EQ(gio->second, QStringList{path});
        }
    }
}

TEST_F(LoginItemTest, APathWithAControlCharacterIsRefused)
{
    for (const QString& path : {QStringLiteral("/opt/a\nb/vorlin"), QStringLiteral("/opt/tab\there")}) {
        const std::optional<Error> error = item(path).registerItem();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain, LoginItem::Domain);
        EXPECT_FALSE(QFile::exists(entryPath()));
    }
}

TEST_F(LoginItemTest, StatusFollowsTheEntryAsItIsNow)
{
    const LoginItem login = item(QStringLiteral("/usr/bin/vorlin"));
    EXPECT_FALSE(login.isEnabled());
    struct Case {
        QByteArray contents;
        bool enabled;
    };
    const QList<Case> cases{
        {"[Desktop Entry]\nType=Application\nName=Vorlin\nExec=/usr/bin/vorlin --quiet\n", true},
        {"[Desktop Entry]\nType=Application\nName=Vorlin\nExec=/usr/bin/vorlin\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/vorlin\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/vorlin\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Other]\nExec=/usr/bin/vorlin\n", false},
        {"[Desktop Entry]\nExec=/usr/local/bin/vorlin\n", false},
        {"not an entry", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents.toStdString());
        writeEntry(c.contents);
        EXPECT_EQ(login.isEnabled(), c.enabled);
    }
    // Removed behind our back: off; unregistering an absent entry succeeds.
    ASSERT_EQ(login.registerItem(), std::nullopt);
    ASSERT_TRUE(QFile::remove(entryPath()));
    EXPECT_FALSE(login.isEnabled());
    EXPECT_EQ(login.unregisterItem(), std::nullopt);
}

TEST_F(LoginItemTest, UnregisterRemovesOnlyOurEntry)
{
    writeEntry("x");
    QFile other(folder() + QStringLiteral("/other.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(item(QStringLiteral("/usr/bin/vorlin")).unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_TRUE(QFile::exists(other.fileName()));
}

TEST_F(LoginItemTest, AFileInPlaceOfTheFolderFailsTheRegistration)
{
    QDir().mkpath(QFileInfo(folder()).path());
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::optional<Error> error = item(QStringLiteral("/usr/bin/vorlin")).registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->description.isEmpty());
    EXPECT_FALSE(item(QStringLiteral("/usr/bin/vorlin")).isEnabled());
}
