#pragma once

#include "platform/store/SecretStore.h"

#include <QMutex>

#include <functional>

// A secret store chosen at its first use rather than at its creation: the first store that the
// factory makes (the Secret Service when one answers, else a file) serves every call after it.
// Creating one never waits; the first call waits for the choice as well.
class FallbackSecretStore : public SecretStore {
public:
    explicit FallbackSecretStore(std::function<std::unique_ptr<SecretStore>()> choose);

    Lookup read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    // "undecided" until the first call has made the choice.
    QString backendName() const override;

private:
    SecretStore& chosen();

    mutable QMutex m_mutex; // guards m_choose and m_store; held while the choice is made
    std::function<std::unique_ptr<SecretStore>()> m_choose;
    std::unique_ptr<SecretStore> m_store;
};
