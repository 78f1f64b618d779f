// The Debian package built from this tree: the installation under /usr with what Debian asks of
// a package beside it, the dependencies a fresh system needs to run it, and lintian's verdict.
#include "Installation.h"

#include "platform/audio/FFmpegCodecs.h"
#include "platform/system/DesktopEntry.h"
#include "platform/system/LoginItem.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The modules the pages import by name (the program's own is compiled in).
QStringList importedModules()
{
    static const QRegularExpression import(QStringLiteral(R"(^\s*import\s+([A-Za-z_][\w.]*))"),
                                           QRegularExpression::MultilineOption);
    QStringList modules;
    // The program's pages and the web view program's.
    for (const char* folder : {"/src/qml", "/src/webview"}) {
        QDirIterator pages(TestEnvironment::sourceDir() + folder, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
        while (pages.hasNext()) {
            QFile file(pages.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const auto& match : import.globalMatch(QString::fromUtf8(file.readAll()))) {
                if (!modules.contains(match.captured(1)) && match.captured(1) != "Vorlin.Ui")
                    modules.append(match.captured(1));
            }
        }
    }
    return modules;
}

// The qmldir files of these modules and of every module they import or depend on. A module
// reached that way without a qmldir is built into the Qt libraries (QtQml); one the pages import
// must have its own, else it is named in `missing`.
QStringList qmldirs(const QStringList& modules, QStringList* missing)
{
    static const QRegularExpression reference(QStringLiteral(R"(^(?:default\s+)?(?:import|depends)\s+([\w.]+))"),
                                              QRegularExpression::MultilineOption);
    const QString root = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    QStringList files;
    QStringList seen;
    QList<std::pair<QString, bool>> pending; // the module, and whether a page imports it
    for (const QString& module : modules)
        pending.append({module, true});
    while (!pending.isEmpty()) {
        const auto [module, imported] = pending.takeFirst();
        if (seen.contains(module))
            continue;
        seen.append(module);
        QFile qmldir(root + QLatin1Char('/') + QString(module).replace(QLatin1Char('.'), QLatin1Char('/')) + "/qmldir");
        if (!qmldir.open(QIODevice::ReadOnly)) {
            if (imported)
                missing->append(module);
            continue;
        }
        files.append(qmldir.fileName());
        for (const auto& match : reference.globalMatch(QString::fromUtf8(qmldir.readAll())))
            pending.append({match.captured(1), false});
    }
    return files;
}

// The suffixes of the files compiled into the program as resources and QML icons.
QSet<QString> resourceSuffixes()
{
    QSet<QString> suffixes;
    for (const QString& folder : {QStringLiteral("/resources"), QStringLiteral("/src/qml/kit/icons")}) {
        QDirIterator it(TestEnvironment::sourceDir() + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            suffixes.insert(QFileInfo(it.next()).suffix().toLower());
    }
    return suffixes;
}

// The Qt plugins that read files of these suffixes as images or icons, by the keys in their
// metadata (read without loading them).
QStringList pluginsReading(const QSet<QString>& suffixes)
{
    QStringList plugins;
    for (const char* category : {"imageformats", "iconengines"}) {
        const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1Char('/') + QLatin1String(category));
        for (const QString& file : folder.entryList({"*.so"}, QDir::Files)) {
            const QJsonArray keys =
                QPluginLoader(folder.filePath(file)).metaData().value("MetaData").toObject().value("Keys").toArray();
            if (std::any_of(keys.begin(), keys.end(), [&](const QJsonValue& key) { return suffixes.contains(key.toString().toLower()); }))
                plugins.append(folder.filePath(file));
        }
    }
    return plugins;
}

} // namespace

TEST(DebianPackage, HoldsTheInstallationUnderUsrStartingFromItsMenuEntry)
{
    Installation& installation = Installation::shared();
    ASSERT_FALSE(installation.prefix().isEmpty()) << installation.installLog().toStdString();
    const QString deb = installation.package();
    ASSERT_FALSE(deb.isEmpty()) << installation.packageLog().toStdString();

    QString contents;
    ASSERT_EQ(TestEnvironment::run("dpkg-deb", {"--contents", deb}, &contents), 0) << contents.toStdString();
    QStringList files;
    for (const QString& line : contents.split('\n', Qt::SkipEmptyParts)) {
        // "-rwxr-xr-x root/root 5211696 2026-12-16 15:44 ./usr/bin/vorlin"
        if (line.startsWith('-'))
            files.append(line.section("./", 1));
    }
    files.sort();
    // The installation, and the licences, the changelog, the manual page and lintian's overrides.
    QStringList installed{"usr/share/doc/vorlin/changelog.Debian.gz", "usr/share/doc/vorlin/copyright",
                          "usr/share/lintian/overrides/vorlin", "usr/share/man/man1/vorlin.1.gz"};
    for (const QString& file : installation.installedFiles())
        installed.append("usr/" + file);
    installed.sort();
    EXPECT_EQ(files, installed);

    QTemporaryDir unpacked;
    QString output;
    ASSERT_EQ(TestEnvironment::run("dpkg-deb", {"--extract", deb, unpacked.path()}, &output), 0) << output.toStdString();
    const auto entry = DesktopEntry::readMainGroup(unpacked.path() + "/usr/share/applications/" VORLIN_APP_ID ".desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(LoginItem::execArguments(entry->value("Exec")), QStringList{"/usr/bin/vorlin"});
    // The program finds the ONNX Runtime beside it wherever the package's files are: it opens the
    // runtime by name, which the loader looks up in the program's run path.
    ASSERT_EQ(TestEnvironment::run("readelf", {"--dynamic", unpacked.path() + "/usr/bin/vorlin"}, &output), 0)
        << output.toStdString();
    static const QRegularExpression runPath(QStringLiteral(R"(\(RUNPATH\)\s+Library runpath: \[(.*)\])"));
    const QString runPathText = runPath.match(output).captured(1);
    ASSERT_FALSE(runPathText.isEmpty()) << output.toStdString();
    QStringList found;
    for (QString folder : runPathText.split(':')) {
        folder.replace("$ORIGIN", unpacked.path() + "/usr/bin");
        if (QFileInfo::exists(folder + "/libonnxruntime.so.1"))
            found.append(QFileInfo(folder + "/libonnxruntime.so.1").canonicalFilePath());
    }
    EXPECT_EQ(found, QStringList{QFileInfo(unpacked.path() + "/usr/lib/vorlin/libonnxruntime.so.1").canonicalFilePath()})
        << runPathText.toStdString();
}

TEST(DebianPackage, DependsOnWhatTheProgramLoadsByNameAndResolvesHere)
{
    Installation& installation = Installation::shared();
    const QSet<QString> dependencies = installation.packageDependencies();
    ASSERT_FALSE(dependencies.isEmpty()) << installation.packageLog().toStdString();

    // The QML modules of the pages and the plugins that draw its images: the linked libraries
    // are dpkg-shlibdeps' to find.
    const QStringList modules = importedModules();
    EXPECT_TRUE(modules.contains("QtQuick.Controls")) << modules.join(' ').toStdString();
    QStringList missing;
    QStringList files = qmldirs(modules, &missing);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
    const QStringList imagePlugins = pluginsReading(resourceSuffixes());
    EXPECT_FALSE(imagePlugins.isEmpty()) << "the logo and the symbols are SVG drawings";
    files += imagePlugins;
    // The FFmpeg libraries the program opens by name, as the system's loader finds them.
    QString cache;
    ASSERT_EQ(TestEnvironment::run("/sbin/ldconfig", {"-p"}, &cache), 0) << cache.toStdString();
    for (const QString& library : FFmpegCodecs::libraryFileNames()) {
        const QRegularExpression entry("^\\s*" + QRegularExpression::escape(library) + R"( \(.*x86-64.*\) => (\S+)$)",
                                       QRegularExpression::MultilineOption);
        const QString file = entry.match(cache).captured(1);
        EXPECT_FALSE(file.isEmpty()) << library.toStdString();
        files.append(QFileInfo(file).canonicalFilePath());
    }
    // Every request goes over TLS, which needs the system's certificate authorities.
    EXPECT_TRUE(dependencies.contains("ca-certificates"));
    QStringList unowned;
    for (const QString& package : Installation::owningPackages(files, &unowned))
        EXPECT_TRUE(dependencies.contains(package)) << package.toStdString();
    EXPECT_TRUE(unowned.isEmpty()) << unowned.join('\n').toStdString();

    // Every dependency names a package apt knows, in a version it can install.
    QString output;
    EXPECT_EQ(TestEnvironment::run("apt-get", {"install", "--simulate", "-o", "Debug::NoLocking=1", installation.package()}, &output), 0)
        << output.toStdString();
}

TEST(DebianPackage, PassesLintianWithOnlyItsOverrides)
{
    Installation& installation = Installation::shared();
    const QString deb = installation.package();
    ASSERT_FALSE(deb.isEmpty()) << installation.packageLog().toStdString();

    QString output;
    // The verdict is read from the tags: lintian 2.116 fails on an overridden warning it shows.
    const int status = TestEnvironment::run("lintian", {"--fail-on", "none", "--show-overrides", "--display-info", deb},
                                            &output, std::chrono::minutes(4));
    SCOPED_TRACE(output.toStdString());
    ASSERT_EQ(status, 0);
    QStringList overridden;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        // "W: vorlin: tag [context]", "O: vorlin: tag [context]"; "N:" lines explain.
        EXPECT_FALSE(line.startsWith("E:") || line.startsWith("W:")) << line.toStdString();
        // An override that matches nothing, or no longer its context, is stale.
        EXPECT_FALSE(line.contains("unused-override") || line.contains("mismatched-override")) << line.toStdString();
        if (line.startsWith("O:"))
            overridden.append(line.section(' ', 2, 2));
    }
    // Each override in the package says why, in a comment above it.
    QTemporaryDir unpacked;
    ASSERT_EQ(TestEnvironment::run("dpkg-deb", {"--extract", deb, unpacked.path()}, &output), 0) << output.toStdString();
    QFile overrides(unpacked.path() + "/usr/share/lintian/overrides/vorlin");
    ASSERT_TRUE(overrides.open(QIODevice::ReadOnly));
    QString previous;
    for (const QString& line : QString::fromUtf8(overrides.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith('#')) {
            EXPECT_TRUE(previous.startsWith('#')) << "no reason given for " << line.toStdString();
            EXPECT_TRUE(overridden.contains(line.section(' ', 1, 1))) << line.toStdString();
        }
        previous = line;
    }
}

TEST(DebianPackage, NamesOneVersionInControlChangelogAndMetainfo)
{
    Installation& installation = Installation::shared();
    const QString deb = installation.package();
    ASSERT_FALSE(deb.isEmpty()) << installation.packageLog().toStdString();
    QString version;
    ASSERT_EQ(TestEnvironment::run("dpkg-deb", {"--field", deb, "Version"}, &version), 0) << version.toStdString();
    version = version.trimmed();
    // The upstream version is the program's, with a Debian revision.
    EXPECT_EQ(version.section('-', 0, 0), QStringLiteral(VORLIN_VERSION));
    EXPECT_TRUE(version.contains('-')) << version.toStdString();

    QTemporaryDir unpacked;
    QString output;
    ASSERT_EQ(TestEnvironment::run("dpkg-deb", {"--extract", deb, unpacked.path()}, &output), 0) << output.toStdString();
    QString changelog;
    ASSERT_EQ(TestEnvironment::run("gzip", {"-dc", unpacked.path() + "/usr/share/doc/vorlin/changelog.Debian.gz"}, &changelog), 0);
    // "vorlin (0.1.0-1) bookworm; urgency=medium" … " -- Name <address>  Thu, 17 Dec 2026 09:00:00 +0000"
    EXPECT_TRUE(changelog.startsWith(QStringLiteral("vorlin (%1) ").arg(version))) << changelog.toStdString();
    static const QRegularExpression trailer(QStringLiteral(R"(^ -- [^<]+<[^@>]+@[^>]+>  \w{3}, (\d{1,2} \w{3} \d{4}) )"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch signature = trailer.match(changelog);
    ASSERT_TRUE(signature.hasMatch()) << changelog.toStdString();
    const QDate day = QLocale::c().toDate(signature.captured(1), QStringLiteral("d MMM yyyy"));

    QFile metainfo(unpacked.path() + "/usr/share/metainfo/" VORLIN_APP_ID ".metainfo.xml");
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    static const QRegularExpression release(QStringLiteral(R"re(<release version="([^"]+)" date="([^"]+)")re"));
    const QRegularExpressionMatch released = release.match(QString::fromUtf8(metainfo.readAll()));
    ASSERT_TRUE(released.hasMatch());
    EXPECT_EQ(released.captured(1), QStringLiteral(VORLIN_VERSION));
    EXPECT_EQ(released.captured(2), day.toString(Qt::ISODate));
}

// cmake --build build --target package builds what the installation takes, never the tests.
TEST(DebianPackage, TheTargetNeedsTheProgramNotTheTests)
{
    if (!QFile::exists(TestEnvironment::binaryDir() + "/build.ninja"))
        GTEST_SKIP() << "the build tree is not Ninja's";
    QStringList inputs;
    for (const QString& target : {QStringLiteral("package"), QStringLiteral("CMakeFiles/package")}) {
        QString output;
        ASSERT_EQ(TestEnvironment::run("ninja", {"-C", TestEnvironment::binaryDir(), "-t", "query", target}, &output), 0)
            << output.toStdString();
        // "package:\n  input: phony\n    CMakeFiles/package\n    || vorlin_icons\n  outputs:"
        const QString section = output.section(QStringLiteral("  outputs:"), 0, 0);
        for (const QString& line : section.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("    ")))
                inputs.append(line.trimmed().remove(QRegularExpression(QStringLiteral("^\\|{1,2} "))));
        }
    }
    EXPECT_TRUE(inputs.contains(QStringLiteral("vorlin"))) << inputs.join(' ').toStdString();
    EXPECT_TRUE(inputs.contains(QStringLiteral("vorlin-webview"))) << inputs.join(' ').toStdString();
    EXPECT_TRUE(inputs.contains(QStringLiteral("vorlin_icons"))) << inputs.join(' ').toStdString();
    for (const QString& input : inputs)
        EXPECT_FALSE(input == QLatin1String("all") || input.startsWith(QLatin1String("tests/")) || input.startsWith(QLatin1String("bench/")))
            << input.toStdString();
}
