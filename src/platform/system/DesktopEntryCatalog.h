#pragma once

#include "platform/system/DesktopEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

// The application entries of the XDG data folders (DesktopEntry::all), kept between questions and
// read again only after something changed. The folders, their subfolders and the files of the
// entries that are links are watched through inotify, and a question looks at the watch, at where
// each folder leads now (a link on its way may have been pointed elsewhere, as a profile switch
// does) and at whether an entry linked to nothing (or to no regular file: a device, a FIFO) has
// found its file. The kernel has queued a
// change by the time the writer's call returns, so an entry written just before a question is in
// its answer, while a question after no change reads no file and nothing wakes the program in
// between. Other folders named by the XDG variables, or another locale, read the entries again
// too. Where the folders cannot be watched every question reads them, as without the catalog.
// Not seen: a link on the way to a linked entry's file pointed elsewhere while the old file stays;
// the entry is read again once anything watched changes. Used on one thread at a time.
class DesktopEntryCatalog {
public:
    DesktopEntryCatalog() = default;
    ~DesktopEntryCatalog();
    DesktopEntryCatalog(const DesktopEntryCatalog&) = delete;
    DesktopEntryCatalog& operator=(const DesktopEntryCatalog&) = delete;

    QList<DesktopEntry> entries(const QString& localeName);

    // How many times the folders have been read so far.
    int readings() const { return m_readings; }

private:
    bool isCurrent(const QStringList& folders, const QString& localeName) const;
    // A new watch over the folders; false when some part of them could not be watched.
    bool watch(const QStringList& folders);

    int m_watch = -1; // the inotify descriptor; -1 while nothing is watched
    bool m_watching = false;
    QStringList m_folders;
    QStringList m_canonicalFolders; // where m_folders led when they were watched
    QStringList m_linksToNoFile;    // entries linked to nothing, or to no regular file, then
    QString m_localeName;
    QList<DesktopEntry> m_entries;
    int m_readings = 0;
};
