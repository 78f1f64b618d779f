/*
 * Keeps secrets as one JSON object in a file. Each call loads the whole file, and a change writes
 * the whole object back through PrivateFile. The mutex spans load and save, so one thread's change
 * cannot overwrite another's; load() and save() take no lock and rely on the caller's.
 */
#include "FileSecretStore.h"

#include "platform/PrivateFile.h"

#include <QFile>
#include <QJsonDocument>

FileSecretStore::FileSecretStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

std::optional<QString> FileSecretStore::read(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = load().value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool FileSecretStore::write(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject secrets = load();
    secrets.insert(key, value);
    return save(secrets);
}

bool FileSecretStore::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject secrets = load();
    // A key that is not there counts as removed, and the file is not rewritten.
    if (!secrets.contains(key))
        return true;
    secrets.remove(key);
    return save(secrets);
}

QString FileSecretStore::backendName() const
{
    return QStringLiteral("file");
}

QJsonObject FileSecretStore::load() const
{
    QFile file(m_filePath);
    // A missing file reads as an empty object, so the first write creates it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool FileSecretStore::save(const QJsonObject& secrets) const
{
    return PrivateFile::writeAtomically(m_filePath, QJsonDocument(secrets).toJson(QJsonDocument::Compact));
}
