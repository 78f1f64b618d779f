/*
 * Builds paths from the generic XDG locations, which carry no application name, so the folder name
 * is appended here; no folder is created.
 */
#include "AppPaths.h"

#include <QStandardPaths>

namespace AppPaths {

QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vorlin");
}

QString configuration()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vorlin");
}

QString resourcePath(const QString& relativePath)
{
    return QStringLiteral(":/") + relativePath;
}

QUrl resourceUrl(const QString& relativePath)
{
    // QUrl needs the qrc scheme where file classes take the ":/" prefix.
    return QUrl(QStringLiteral("qrc:/") + relativePath);
}

} // namespace AppPaths
