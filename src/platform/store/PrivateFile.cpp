#include "PrivateFile.h"

#include "platform/store/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace PrivateFile {

namespace {
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

bool writeAtomically(const QString& path, const QByteArray& contents)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && AtomicFile::write(path, contents, nullptr, ownerOnly);
}

bool tightenMode(const QString& path)
{
    QFile file(path);
    const QFileDevice::Permissions permissions = file.permissions();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!(permissions & others))
        return false;
    return file.setPermissions(permissions & ~others);
}

} // namespace PrivateFile
