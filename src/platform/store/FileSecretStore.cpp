/*
 * Keeps all secrets as string members of one JSON object, which is loaded from disk again for each
 * read and rewritten whole for each change. The public calls take the mutex and then use load()
 * and save(), which do not lock themselves.
 */
#include "FileSecretStore.h"

#include "platform/store/PrivateFile.h"

#include <QFile>
#include <QJsonDocument>

FileSecretStore::FileSecretStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

SecretStore::Lookup FileSecretStore::read(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QJsonObject> secrets = load();
    // An unreadable file is reported as a failure, so the caller can tell it from a key that was
    // never stored.
    if (!secrets)
        return Lookup::failed();
    const QJsonValue value = secrets->value(key);
    if (value.isUndefined())
        return Lookup::absent();
    if (!value.isString())
        return Lookup::failed();
    return Lookup::found(value.toString());
}

bool FileSecretStore::write(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    // An unreadable file is replaced: what it held cannot be read back anyway.
    QJsonObject secrets = load().value_or(QJsonObject());
    secrets.insert(key, value);
    return save(secrets);
}

bool FileSecretStore::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    std::optional<QJsonObject> secrets = load();
    // An absent key already counts as removed, and the file is not rewritten.
    if (secrets && !secrets->contains(key))
        return true;
    if (!secrets)
        secrets = QJsonObject(); // nothing of an unreadable file can stay readable
    secrets->remove(key);
    return save(*secrets);
}

QString FileSecretStore::backendName() const
{
    return QStringLiteral("file");
}

std::optional<QJsonObject> FileSecretStore::load() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // An existing but empty file is no JSON object either, so it counts as unreadable, unlike a
    // missing one.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool FileSecretStore::save(const QJsonObject& secrets) const
{
    return PrivateFile::writeAtomically(m_filePath, QJsonDocument(secrets).toJson(QJsonDocument::Compact));
}
