#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One application's XDG desktop entry (the [Desktop Entry] group of a .desktop file).
struct DesktopEntry {
    QString id;              // the desktop-file id: its path below applications/, "/" as "-", no ".desktop"
    QString filePath;
    QString name;            // localised for the locale given when reading
    QString icon;            // a theme icon name or an absolute path; may be empty
    QString startupWMClass;  // may be empty

    // The keys of a file's [Desktop Entry] group with their string escapes undone (a key given
    // twice keeps its last value); nothing when the file cannot be read or is no regular file
    // of at most KeyFile::MaxBytes.
    static std::optional<QHash<QString, QString>> readMainGroup(const QString& filePath);

    // Reads the file; nothing when it is not an application entry or has no name.
    static std::optional<DesktopEntry> read(const QString& filePath, const QString& id, const QString& localeName);

    // The applications/ folders of the XDG data folders that exist, the first to be searched first.
    static QStringList applicationFolders();

    // Every application entry in those folders (or the given ones); an id found in an earlier
    // folder hides later ones.
    static QList<DesktopEntry> all(const QString& localeName);
    static QList<DesktopEntry> all(const QStringList& folders, const QString& localeName);

    // The entry of a window's application by its WM_CLASS: StartupWMClass equal to the class (then
    // to the instance), else the id equal to either, ignoring case.
    static std::optional<DesktopEntry> matching(const QList<DesktopEntry>& entries, const QString& windowClass,
                                                const QString& windowInstance);
};
