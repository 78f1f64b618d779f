#pragma once

#include "platform/store/SecretStore.h"

#include <QMutex>

#include <functional>

// The Secret Service when one answers at the first use (asked then, not at creation), else a file.
// A session without a Secret Service keeps the secrets in the file, one with it in the service, so
// a secret may have been left in either: with the service chosen, a secret found in the file moves
// into the service (and leaves the file once the service holds it), a write leaves no older copy in
// the file, and a removal clears both. A removal without the service marks the key in the file, and
// the service's copy is removed when the service is next chosen. Creating one never waits; the
// first call waits for the choice.
class FallbackSecretStore : public SecretStore {
public:
    // service: the Secret Service's store, or none when no service answers; called once.
    FallbackSecretStore(std::function<std::unique_ptr<SecretStore>()> service, std::unique_ptr<SecretStore> file);

    Lookup read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    // "undecided" until the first call has made the choice.
    QString backendName() const override;

private:
    // The service, none when the file serves; asks for it at the first call.
    SecretStore* service();

    mutable QMutex m_mutex; // guards the three members below; held while the choice is made
    std::function<std::unique_ptr<SecretStore>()> m_makeService;
    std::unique_ptr<SecretStore> m_service;
    bool m_chosen = false;
    const std::unique_ptr<SecretStore> m_file;
};
