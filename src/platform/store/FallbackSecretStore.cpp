#include "FallbackSecretStore.h"

FallbackSecretStore::FallbackSecretStore(std::function<std::unique_ptr<SecretStore>()> choose)
    : m_choose(std::move(choose))
{
}

SecretStore& FallbackSecretStore::chosen()
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        m_store = m_choose();
    return *m_store;
}

SecretStore::Lookup FallbackSecretStore::read(const QString& key)
{
    return chosen().read(key);
}

bool FallbackSecretStore::write(const QString& key, const QString& value)
{
    return chosen().write(key, value);
}

bool FallbackSecretStore::remove(const QString& key)
{
    return chosen().remove(key);
}

QString FallbackSecretStore::backendName() const
{
    QMutexLocker lock(&m_mutex);
    return m_store ? m_store->backendName() : QStringLiteral("undecided");
}
