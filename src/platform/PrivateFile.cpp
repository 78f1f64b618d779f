/*
 * Writes files that only their owner can read or write, and takes other users' access away from
 * existing ones.
 */
#include "PrivateFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace PrivateFile {

namespace {
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

bool writeAtomically(const QString& path, const QByteArray& contents)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The mode is narrowed before the contents go in, so they are at no time in a file open to
    // others.
    if (!file.setPermissions(ownerOnly) || file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    // The old file stays in place until this swaps in the new one.
    return file.commit();
}

bool tightenMode(const QString& path)
{
    QFile file(path);
    const QFileDevice::Permissions permissions = file.permissions();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // False also means there was nothing to take away: 0644 becomes 0600 and gives true, 0600
    // gives false.
    if (!(permissions & others))
        return false;
    return file.setPermissions(permissions & ~others);
}

} // namespace PrivateFile
