/*
 * Runs cmake --install and the package script for the tests and answers questions about what they
 * left. The constructor installs into a temporary folder, while package() runs the script on its
 * first call and keeps the outcome. The dependencies are read from that .deb, and the owners of
 * files come from dpkg-query. A failed step shows as an empty prefix or package, with its output
 * in the log.
 */
#include "Installation.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

using namespace std::chrono_literals;

Installation& Installation::shared()
{
    static Installation installation;
    return installation;
}

Installation::Installation()
{
    m_prefix = m_root.path() + QStringLiteral("/pre fix 100%");
    m_installed = TestEnvironment::run(QStringLiteral(VORLIN_CMAKE),
                                       {"--install", TestEnvironment::binaryDir(), "--prefix", m_prefix},
                                       &m_installLog, 120s) == 0;
}

QStringList Installation::installedFiles() const
{
    QStringList files;
    QDirIterator it(m_prefix, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(m_prefix).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// With no prefix this would be a path under "/share" at the machine's root, so callers check
// prefix() first.
QString Installation::desktopEntryPath() const
{
    return prefix() + QStringLiteral("/share/applications/" VORLIN_APP_ID ".desktop");
}

QString Installation::metainfoPath() const
{
    return prefix() + QStringLiteral("/share/metainfo/" VORLIN_APP_ID ".metainfo.xml");
}

QString Installation::package()
{
    if (m_packageTried)
        return m_package;
    // Set before the script runs, so that a failure is remembered too and later calls don't wait
    // up to 240 seconds again.
    m_packageTried = true;
    const QString folder = m_root.path() + QStringLiteral("/package");
    const int status = TestEnvironment::run(QStringLiteral(VORLIN_CMAKE),
                                            {"-DVORLIN_PACKAGE_DIR=" + folder, "-P", TestEnvironment::binaryDir() + "/DebianPackage.cmake"},
                                            &m_packageLog, 240s);
    const QStringList debs = QDir(folder).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Two packages would leave open which one is meant, so the script's success counts only with
    // exactly one file.
    if (status == 0 && debs.size() == 1)
        m_package = folder + QLatin1Char('/') + debs.first();
    return m_package;
}

QSet<QString> Installation::packageDependencies()
{
    QString depends;
    if (package().isEmpty() || TestEnvironment::run(QStringLiteral("dpkg-deb"), {"--field", package(), "Depends"}, &depends) != 0)
        return {};
    QSet<QString> names;
    static const QRegularExpression separator(QStringLiteral("[,|]"));
    for (const QString& alternative : depends.split(separator, Qt::SkipEmptyParts)) {
        // "libc6 (>= 2.34)" and "libfoo:any" name libc6 and libfoo.
        const QString name = alternative.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

QSet<QString> Installation::owningPackages(const QStringList& files, QStringList* unowned)
{
    QString output;
    // The exit status is ignored: dpkg-query fails when one path has no owner, yet still prints
    // the owners of the others.
    TestEnvironment::run(QStringLiteral("dpkg-query"), QStringList{"--search"} + files, &output);
    QSet<QString> packages;
    QSet<QString> owned;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "libqt6gui6:amd64: /usr/lib/…", "pkg-a, pkg-b: /usr/share/…"; diversions are no owners.
        const qsizetype colon = line.indexOf(QStringLiteral(": /"));
        if (colon < 0 || line.startsWith(QLatin1String("diversion ")))
            continue;
        // In "libqt6gui6:amd64: /usr/lib/…" the ": /" is at 16, past the architecture's colon, so
        // the path starts at 18.
        owned.insert(line.mid(colon + 2));
        for (const QString& package : line.left(colon).split(QStringLiteral(", ")))
            packages.insert(package.section(QLatin1Char(':'), 0, 0));
    }
    if (unowned) {
        for (const QString& file : files) {
            if (!owned.contains(file))
                unowned->append(file);
        }
    }
    return packages;
}

QStringList Installation::buildFolders()
{
    QStringList folders;
    for (const QString& folder : {TestEnvironment::sourceDir(), TestEnvironment::binaryDir(), QStringLiteral(VORLIN_ORT_DIR)}) {
        // Empty for a folder that doesn't exist, which is then left out. Resolving links first
        // lets two spellings of one folder count once.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && !folders.contains(canonical))
            folders.append(canonical);
    }
    return folders;
}
