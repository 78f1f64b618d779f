#include "FallbackSecretStore.h"

FallbackSecretStore::FallbackSecretStore(std::function<std::unique_ptr<SecretStore>()> service,
                                         std::unique_ptr<SecretStore> file)
    : m_makeService(std::move(service)), m_file(std::move(file))
{
}

SecretStore* FallbackSecretStore::service()
{
    QMutexLocker lock(&m_mutex);
    if (!m_chosen) {
        m_service = m_makeService();
        m_chosen = true;
    }
    return m_service.get();
}

SecretStore::Lookup FallbackSecretStore::read(const QString& key)
{
    SecretStore* const service = this->service();
    if (!service)
        return m_file->read(key);
    // Written where no service ran, and newer than what the service may still hold from before.
    const Lookup left = m_file->read(key);
    if (left.outcome != Lookup::Outcome::Found)
        return service->read(key);
    if (service->write(key, left.value))
        m_file->remove(key);
    return left;
}

bool FallbackSecretStore::write(const QString& key, const QString& value)
{
    SecretStore* const service = this->service();
    if (!service)
        return m_file->write(key, value);
    // An older copy left in the file would be taken for the newer one at the next read.
    return service->write(key, value) && m_file->remove(key);
}

bool FallbackSecretStore::remove(const QString& key)
{
    SecretStore* const service = this->service();
    const bool fromFile = m_file->remove(key);
    return (!service || service->remove(key)) && fromFile;
}

QString FallbackSecretStore::backendName() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_chosen)
        return QStringLiteral("undecided");
    return m_service ? m_service->backendName() : m_file->backendName();
}
