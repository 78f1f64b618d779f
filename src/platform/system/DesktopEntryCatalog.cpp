#include "DesktopEntryCatalog.h"

#include "platform/store/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Every change that can add, remove or alter an entry. Opening and reading files (ours included)
// is none of them, so reading the entries leaves the watch quiet.
constexpr uint32_t kFolderChanges =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kFileChanges = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

bool addWatch(int descriptor, const QString& path, uint32_t changes)
{
    return inotify_add_watch(descriptor, QFile::encodeName(path).constData(), changes) >= 0;
}

// Where each folder leads now, through any links on its way.
QStringList canonicalPaths(const QStringList& folders)
{
    QStringList paths;
    paths.reserve(folders.size());
    for (const QString& folder : folders)
        paths.append(QFileInfo(folder).canonicalFilePath());
    return paths;
}

} // namespace

DesktopEntryCatalog::~DesktopEntryCatalog()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

QList<DesktopEntry> DesktopEntryCatalog::entries(const QString& localeName)
{
    const QStringList folders = DesktopEntry::applicationFolders();
    if (isCurrent(folders, localeName))
        return m_entries;
    // Watched before reading, so a change made while the folders are read is seen next time.
    m_watching = watch(folders);
    m_folders = folders;
    m_localeName = localeName;
    m_entries = DesktopEntry::all(folders, localeName);
    ++m_readings;
    return m_entries;
}

bool DesktopEntryCatalog::isCurrent(const QStringList& folders, const QString& localeName) const
{
    if (!m_watching || folders != m_folders || localeName != m_localeName)
        return false;
    int queuedBytes = 0;
    if (ioctl(m_watch, FIONREAD, &queuedBytes) != 0 || queuedBytes != 0)
        return false;
    // A watch follows links to the folder they led to when it was made; pointing one elsewhere
    // changes nothing there.
    if (canonicalPaths(folders) != m_canonicalFolders)
        return false;
    return std::none_of(m_linksToNoFile.cbegin(), m_linksToNoFile.cend(),
                        [](const QString& link) { return RegularFile::exists(link); });
}

bool DesktopEntryCatalog::watch(const QStringList& folders)
{
    if (m_watch >= 0)
        ::close(m_watch);
    m_linksToNoFile.clear();
    // Taken before the watches are made, so a link pointed elsewhere meanwhile shows next time.
    m_canonicalFolders = canonicalPaths(folders);
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0)
        return false;
    bool complete = true;
    for (const QString& folder : folders) {
        complete = addWatch(m_watch, folder, kFolderChanges) && complete;
        // Qt lists a link to what is neither file nor folder (a device) among the folders too.
        QDirIterator below(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (below.hasNext()) {
            const QString subfolder = below.next();
            if (QFileInfo(subfolder).isDir())
                complete = addWatch(m_watch, subfolder, kFolderChanges) && complete;
        }
        // A folder's watch sees a link change, not its file's: the file is watched through the
        // link. A link to nothing, or to no regular file, names no entry and has nothing to watch
        // until a regular file takes that place: a device's or a FIFO's watch would report every
        // write to it (to /dev/null, all the time).
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!QFileInfo(path).isSymLink())
                continue;
            if (!RegularFile::exists(path))
                m_linksToNoFile.append(path);
            else if (!addWatch(m_watch, path, kFileChanges))
                complete = false;
        }
    }
    return complete;
}
