/*
 * Turns .desktop files into entries and picks the one that belongs to a window. all() walks the
 * folders, derives each file's id and hands it to read(), which checks the main group and chooses
 * a name through nameKeys(). matching() works only on a list read before. Nothing is kept between
 * calls.
 */
#include "DesktopEntry.h"

#include "platform/system/KeyFile.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

namespace {

// Name[ll_CC@MOD] lookup order: ll_CC@MOD, ll_CC, ll@MOD, ll, then Name.
QStringList nameKeys(const QString& localeName)
{
    QString locale = localeName.section(QLatin1Char('.'), 0, 0); // drop the encoding
    // "sr_RS@latin" splits into locale "sr_RS", modifier "latin" and language "sr", giving the
    // suffixes sr_RS@latin, sr_RS, sr@latin and sr.
    const QString modifier = locale.contains(QLatin1Char('@')) ? locale.section(QLatin1Char('@'), 1) : QString();
    locale = locale.section(QLatin1Char('@'), 0, 0);
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    QStringList keys;
    const auto add = [&keys](const QString& suffix) {
        const QString key = QStringLiteral("Name[%1]").arg(suffix);
        // For "de" locale and language are the same, so the second add is dropped and the keys are
        // Name[de] and Name.
        if (!suffix.isEmpty() && !keys.contains(key))
            keys.append(key);
    };
    if (!modifier.isEmpty())
        add(locale + QLatin1Char('@') + modifier);
    add(locale);
    if (!modifier.isEmpty())
        add(language + QLatin1Char('@') + modifier);
    add(language);
    keys.append(QStringLiteral("Name"));
    return keys;
}

} // namespace

std::optional<QHash<QString, QString>> DesktopEntry::readMainGroup(const QString& filePath)
{
    const std::optional<QHash<QString, KeyFile::Group>> groups = KeyFile::read(filePath);
    if (!groups)
        return std::nullopt;
    // A readable file without this group gives an empty hash, which read() then refuses for its
    // missing Type.
    return groups->value(QStringLiteral("Desktop Entry"));
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& filePath, const QString& id, const QString& localeName)
{
    const std::optional<QHash<QString, QString>> group = readMainGroup(filePath);
    if (!group)
        return std::nullopt;
    const QHash<QString, QString>& values = *group;
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application")
        || values.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    QString name;
    for (const QString& key : nameKeys(localeName)) {
        // A translation that is present but empty counts as missing, and the next key is tried.
        name = values.value(key);
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty())
        return std::nullopt;
    return DesktopEntry{
        .id = id,
        .filePath = filePath,
        .name = name,
        .icon = values.value(QStringLiteral("Icon")),
        .startupWMClass = values.value(QStringLiteral("StartupWMClass")),
    };
}

QStringList DesktopEntry::applicationFolders()
{
    return QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("applications"),
                                     QStandardPaths::LocateDirectory);
}

QList<DesktopEntry> DesktopEntry::all(const QString& localeName)
{
    return all(applicationFolders(), localeName);
}

QList<DesktopEntry> DesktopEntry::all(const QStringList& folders, const QString& localeName)
{
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // "tools/editor.desktop" becomes "tools/editor" and then the id "tools-editor".
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Noted before the file is read, so an entry that read() refuses still hides later
            // ones: a Hidden=true file in an earlier folder removes the application from the list.
            seen.insert(id);
            if (auto entry = read(path, id, localeName))
                entries.append(*entry);
        }
    }
    return entries;
}

std::optional<DesktopEntry> DesktopEntry::matching(const QList<DesktopEntry>& entries, const QString& windowClass,
                                                   const QString& windowInstance)
{
    for (const QString& wanted : {windowClass, windowInstance}) {
        for (const DesktopEntry& entry : entries) {
            // Without the empty check a window that gives no class would match the first entry
            // lacking a StartupWMClass.
            if (!wanted.isEmpty() && entry.startupWMClass == wanted)
                return entry;
        }
    }
    // Reached only when no entry's StartupWMClass fits either name, so a declared class beats an
    // id wherever it stands in the list.
    for (const QString& wanted : {windowClass, windowInstance}) {
        for (const DesktopEntry& entry : entries) {
            if (!wanted.isEmpty() && entry.id.compare(wanted, Qt::CaseInsensitive) == 0)
                return entry;
        }
    }
    return std::nullopt;
}
