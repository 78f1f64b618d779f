// The Debian package that cpack builds from this tree: the installation under /usr, and the
// dependencies a fresh system needs to run it.
#include "Installation.h"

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
    const QDir pages(TestEnvironment::sourceDir() + "/src/qml");
    for (const QString& page : pages.entryList({"*.qml"}, QDir::Files)) {
        QFile file(pages.filePath(page));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const auto& match : import.globalMatch(QString::fromUtf8(file.readAll()))) {
            if (!modules.contains(match.captured(1)) && match.captured(1) != "Vorlin.Ui")
                modules.append(match.captured(1));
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
    for (const QString& folder : {QStringLiteral("/resources"), QStringLiteral("/src/qml/icons")}) {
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
    QStringList installed;
    for (const QString& file : installation.installedFiles())
        installed.append("usr/" + file);
    EXPECT_EQ(files, installed);

    QTemporaryDir unpacked;
    QString output;
    ASSERT_EQ(TestEnvironment::run("dpkg-deb", {"--extract", deb, unpacked.path()}, &output), 0) << output.toStdString();
    const auto entry = DesktopEntry::readMainGroup(unpacked.path() + "/usr/share/applications/" VORLIN_APP_ID ".desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(LoginItem::execArguments(entry->value("Exec")), QStringList{"/usr/bin/vorlin"});
    // The program finds the ONNX Runtime beside it wherever the package's files are.
    ASSERT_EQ(TestEnvironment::run("ldd", {unpacked.path() + "/usr/bin/vorlin"}, &output), 0) << output.toStdString();
    static const QRegularExpression found(QStringLiteral(R"(libonnxruntime\.so\.1 => (.+) \(0x)"));
    EXPECT_EQ(QFileInfo(found.match(output).captured(1)).canonicalFilePath(),
              QFileInfo(unpacked.path() + "/usr/lib/vorlin/libonnxruntime.so.1").canonicalFilePath());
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
    QStringList unowned;
    for (const QString& package : Installation::owningPackages(files, &unowned))
        EXPECT_TRUE(dependencies.contains(package)) << package.toStdString();
    EXPECT_TRUE(unowned.isEmpty()) << unowned.join('\n').toStdString();

    // Every dependency names a package apt knows, in a version it can install.
    QString output;
    EXPECT_EQ(TestEnvironment::run("apt-get", {"install", "--simulate", "-o", "Debug::NoLocking=1", installation.package()}, &output), 0)
        << output.toStdString();
}
