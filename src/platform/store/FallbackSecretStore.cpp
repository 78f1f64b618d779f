#include "FallbackSecretStore.h"

namespace {

// Kept in the file by a removal made where no service ran: the service may still hold the secret.
QString removalMark(const QString& key)
{
    return QStringLiteral("removed:") + key;
}

} // namespace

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
    if (left.outcome == Lookup::Outcome::Found) {
        if (service->write(key, left.value) && m_file->remove(key))
            m_file->remove(removalMark(key));
        return left;
    }
    // Removed where no service ran: what the service holds is older than that removal.
    if (m_file->read(removalMark(key)).outcome == Lookup::Outcome::Found) {
        if (service->remove(key))
            m_file->remove(removalMark(key));
        return Lookup::absent();
    }
    return service->read(key);
}

bool FallbackSecretStore::write(const QString& key, const QString& value)
{
    SecretStore* const service = this->service();
    if (!service)
        return m_file->write(key, value);
    // An older copy left in the file would be taken for the newer one at the next read.
    return service->write(key, value) && m_file->remove(key) && m_file->remove(removalMark(key));
}

bool FallbackSecretStore::remove(const QString& key)
{
    SecretStore* const service = this->service();
    if (!service)
        return m_file->remove(key) && m_file->write(removalMark(key), QString());
    const bool fromFile = m_file->remove(key) && m_file->remove(removalMark(key));
    return service->remove(key) && fromFile;
}

QString FallbackSecretStore::backendName() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_chosen)
        return QStringLiteral("undecided");
    return m_service ? m_service->backendName() : m_file->backendName();
}
